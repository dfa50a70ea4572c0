# SPDX-License-Identifier: GPL-3.0-or-later
# The launchers of the toolkit folder ("ToolBox" opens it): one desktop entry
# per batch tool, naming the tool by its full path so it starts from any
# program folder. Used at configure time for the build folder and at install
# time for the installed program folder. They are plain data files, not
# executable: Debian allows only programs and scripts to be executable, and a
# file manager starts such a launcher after asking whether it is trusted.
#
#   zb_write_launchers(<program folder as seen when running> <toolkit folder to write>)

function(zb_desktop_exec_quote out path)
  # Quoted argument of a desktop entry's Exec key: ", `, $ and \ take a
  # backslash inside the quotes, and every backslash is doubled again by the
  # string escaping of the file.
  string(REPLACE "\\" "\\\\" q "${path}")
  string(REPLACE "\"" "\\\"" q "${q}")
  string(REPLACE "`" "\\`" q "${q}")
  string(REPLACE "$" "\\$" q "${q}")
  string(REPLACE "\\" "\\\\" q "${q}")
  set(${out} "\"${q}\"" PARENT_SCOPE)
endfunction()

function(zb_write_launchers program_dir toolkit_dir)
  file(MAKE_DIRECTORY "${toolkit_dir}")
  foreach(tool scalder sortling)
    if(tool STREQUAL "scalder")
      set(name "Scalder")
      set(generic "Photo Scaler")
      set(comment "Scale every photo of a folder to fit a size and save it as JPEG")
    else()
      set(name "Sortling")
      set(generic "Photo Sorter")
      set(comment "Sort the photos of a folder into folders by aspect ratio")
    endif()
    zb_desktop_exec_quote(exec "${program_dir}/${tool}")
    set(file "${toolkit_dir}/${tool}.desktop")
    file(WRITE "${file}" "[Desktop Entry]
Type=Application
Version=1.0
Name=${name}
GenericName=${generic}
Comment=${comment}
Icon=${tool}
Exec=${exec}
Terminal=false
")
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
endfunction()
