// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/windows/cell_picker.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <exception>

#include "gui/windows/gui_support.h"
#include "gui/windows/zorbel_shared.h"
#include "gui/windows/zorbel_dialogs.h"

namespace zb {
namespace {

// Shows the candidate images for one mosaic cell in a row of slots and applies the one clicked.
// OpenCellPicker loads the cell into Picker, resets the scroll bar and shows the window; scrolling
// moves Picker.PickerFirst, from which ShowPreviews refills the slots. A click goes through
// ApplySlot and then to the OnCanvasChanged and OnStatus callbacks. When Picker is no longer
// valid, a timer or the next click empties it and closes the window.
constexpr int kClientWidth = 601, kClientHeight = 214;
constexpr int kSlotLeft[TCellPicker::kSlots] = {16, 160, 304, 448};
constexpr int kSlotTop = 32;

}  // namespace

void TPreviewImage::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Qt sends the release to the widget that got the press, even with the pointer elsewhere, so the
  // position test lets a user drag off the picture to cancel.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

Tftileimgpicker::Tftileimgpicker(TZorbelShared& app, QWidget* parent)
    : QDialog(parent), Picker(app.CellTools), app_(app) {
  setObjectName(QStringLiteral("ftileimgpicker"));
  setWindowTitle(QStringLiteral("Select one form these images."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setModal(false);
  setFixedSize(kClientWidth, kClientHeight);

  Label1 = MakeNamed<QLabel>(this, "Label1", 16, 8, 220, 18);
  Label1->setText(QStringLiteral("Compatible Images for selected tile:"));
  lbtotalcount = MakeNamed<QLabel>(this, "lbtotalcount", 240, 8, 200, 18);
  const char* imageNames[] = {"Image0", "Image1", "Image2", "Image3"};
  const char* labelNames[] = {"Label3", "Label4", "Label5", "Label6"};
  for (int s = 0; s < TCellPicker::kSlots; ++s) {
    Images[s] = MakeNamed<TPreviewImage>(this, imageNames[s], kSlotLeft[s], kSlotTop, TCellPicker::kPreviewSize,
                                     TCellPicker::kPreviewSize);
    Images[s]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // `s` is captured by value because the loop variable is gone when the click comes.
    Images[s]->OnClick = [this, s] { ImageClick(s); };
    // One line under each picture, as wide as the gap to the next picture
    // allows; the font gives way where "Absolute Difference: 255" is wider.
    const int width = kSlotLeft[1] - kSlotLeft[0] - 4;
    DiffLabels[s] = MakeNamed<QLabel>(this, labelNames[s], kSlotLeft[s], kSlotTop + TCellPicker::kPreviewSize + 2,
                                      width, 30);
    QFont font = DiffLabels[s]->font();
    // The slots are 144 apart, so `width` is 140 and the text must fit in 138. The size drops by
    // half a point until it does or is no longer above 6.
    while (font.pointSizeF() > 6 &&
           QFontMetrics(font).horizontalAdvance(QStringLiteral("Absolute Difference: 255")) > width - 2)
      font.setPointSizeF(font.pointSizeF() - 0.5);
    DiffLabels[s]->setFont(font);
  }
  // The single members name the same widgets as the arrays, not further ones.
  Image0 = Images[0], Image1 = Images[1], Image2 = Images[2], Image3 = Images[3];
  Label3 = DiffLabels[0], Label4 = DiffLabels[1], Label5 = DiffLabels[2], Label6 = DiffLabels[3];

  ScrollBar1 = MakeNamed<QScrollBar>(this, "ScrollBar1", 0, kClientHeight - 17, kClientWidth, 17);
  ScrollBar1->setOrientation(Qt::Horizontal);
  ScrollBar1->setRange(0, 0);
  ScrollBar1->setPageStep(0);
  ScrollBar1->setSingleStep(1);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });

  watch_ = new QTimer(this);
  watch_->setInterval(250);
  // Checks four times a second whether the picker still holds. The timer stops itself once the
  // window is hidden, and OpenCellPicker starts it again.
  connect(watch_, &QTimer::timeout, this, [this] {
    if (!isVisible())
      watch_->stop();
    else if (!Picker.Valid())
      LayersRebuilt();
  });
  ShowPreviews();
  CentreOnScreen(*this);
}

bool Tftileimgpicker::OpenCellPicker(int px, int py) {
  try {
    if (!Picker.Open(px, py)) return false;
  } catch (const std::exception& e) {
    app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
    return false;
  }
  {
    // Without the block, setting the range or value could run ScrollBar1Change and draw the
    // previews an extra time. That is why PickerFirst is set by hand below.
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setRange(0, Picker.ScrollMax());
    ScrollBar1->setValue(0);
  }
  Picker.PickerFirst = 0;
  ShowPreviews();
  show();
  raise();
  watch_->start();
  return true;
}

void Tftileimgpicker::ShowPreviews() {
  lbtotalcount->setText(QString::fromStdString(TotalCountText(Picker.PickerCount)));
  TBitmap32 picture;
  std::string label;
  for (int s = 0; s < TCellPicker::kSlots; ++s) {
    // Caught per slot, so one unreadable photo does not keep the others from showing.
    try {
      Picker.SlotPreview(s, picture, label);
    } catch (const std::exception&) {
      // A photo that cannot be read shows as an empty slot.
      picture.SetSize(TCellPicker::kPreviewSize, TCellPicker::kPreviewSize, Color32(128, 128, 128));
      // `label` is shared by all slots and could still hold the previous slot's text.
      label.clear();
    }
    Images[s]->setPixmap(QPixmap::fromImage(ToScreenImage(picture)));
    DiffLabels[s]->setText(QString::fromStdString(label));
  }
}

void Tftileimgpicker::ScrollBar1Change() {
  Picker.PickerFirst = ScrollBar1->value();
  ShowPreviews();
}

void Tftileimgpicker::ImageClick(int slot) {
  // Slots past the last candidate ignore clicks: with 6 candidates and PickerFirst 4, slots 0 and
  // 1 respond, while slot 2 gives 6 >= 6.
  if (Picker.PickerFirst + slot >= Picker.PickerCount) return;
  // A click can arrive before the timer's next check, so validity is tested again before applying.
  if (!Picker.Valid()) {
    LayersRebuilt();
    return;
  }
  std::optional<TStatusTexts> texts;
  try {
    texts = Picker.ApplySlot(slot);
  } catch (const std::exception& e) {
    app_.Dialogs->ShowMessage(this, QString::fromLocal8Bit(e.what()), QStringLiteral("Error"));
    return;
  }
  // Without a result neither callback runs.
  if (!texts) return;
  if (OnCanvasChanged) OnCanvasChanged();
  if (OnStatus) OnStatus(*texts);
}

void Tftileimgpicker::LayersRebuilt() {
  // A fresh picker on the same tools drops the old candidates.
  Picker = TCellPicker(Picker.Tools());
  {
    // Shrinking the range can change the value, which would otherwise trigger ScrollBar1Change
    // before the redraw below.
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setRange(0, 0);
  }
  ShowPreviews();
  close();
}

}  // namespace zb
