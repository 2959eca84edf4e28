// The pictures the master-detail window adds to its tool bar: confirm,
// unconfirm, invalidate, the flow menu, attachments (without and with
// files) and sign-off, drawn here so that the window needs no picture files.
#pragma once

#include "platform/vcl/ImgList.h"

namespace dizo {

// The images' places among the ones AddDoubleToolImages adds.
inline constexpr int ConfirmImage = 0, UnConfirmImage = 1, InvalidImage = 2, FlowImage = 3, AttachImage = 4,
                     AttachedImage = 5, QuendaImage = 6, DoubleImageCount = 7;

// Appends the seven pictures (16 by 16, transparent) to Images in that
// order; the index of the first.
int AddDoubleToolImages(vcl::TImageList* Images);

}  // namespace dizo
