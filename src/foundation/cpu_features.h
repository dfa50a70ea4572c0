// SPDX-License-Identifier: GPL-3.0-or-later
// What the processor can do, asked once, for the loops that have an AVX2
// form beside their plain one. (Chosen at run time by a plain branch, not by
// the loader: a loader-time choice runs before the sanitizers' runtimes.)
#pragma once

namespace zb {

#if defined(__x86_64__) || defined(__i386__)
inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
inline bool HasAvx2() { return false; }
#endif

}  // namespace zb
