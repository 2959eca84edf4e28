/*
 * Keeps pictures scaled to Width x Height and draws them by position, in colour or faded. Pictures
 * arrive one at a time through Add and AddMasked, or as a whole strip through ResourceLoad. Each
 * is stored as a bitmap the list owns. Width and Height are read when a picture comes in, so they
 * must be set before; a later change does not rescale what is stored.
 */
#include "platform/vcl/ImgList.h"

#include "platform/vcl/qt/CanvasDevice.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TImageList)

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

int TImageList::Add(TBitmap* image, TBitmap*) {
  if (image == nullptr || image->Empty()) throw EInvalidOperation("Invalid image");
  auto b = std::make_unique<TBitmap>();
  b->SetSize(Width, Height);
  b->Canvas()->StretchDraw(Rect(0, 0, Width, Height), image);
  images_.push_back(std::move(b));
  return Count() - 1;
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
  int i = Add(image, nullptr);
  // Add puts the new picture at the end, so back() is the one just added.
  images_.back()->SetTransparentColor(maskColor);
  images_.back()->SetTransparent(true);
  return i;
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count())
    throw EInvalidOperation("Image index out of range (" + std::to_string(index) + ")");
  // Later pictures move down by one, so indexes held elsewhere above this one shift.
  images_.erase(images_.begin() + index);
}

void TImageList::Clear() { images_.clear(); }

void TImageList::GetBitmap(int index, TBitmap* bitmap) {
  if (index < 0 || index >= Count())
    throw EInvalidOperation("Image index out of range (" + std::to_string(index) + ")");
  if (bitmap != nullptr) bitmap->Assign(images_[size_t(index)].get());
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  if (canvas == nullptr || index < 0 || index >= Count()) return;
  const TBitmap* image = images_[size_t(index)].get();
  if (enabled) {
    canvas->Draw(x, y, image);
    return;
  }
  // A disabled tool button shows its picture faded to grey.
  TBitmap faded;
  // The fade works on a copy, so the stored picture keeps its colours.
  faded.Assign(image);
  FadeToGrey(faded, image->TransparentColor());
  faded.SetTransparent(true);
  faded.SetTransparentColor(image->TransparentColor());
  canvas->Draw(x, y, &faded);
}

bool TImageList::ResourceLoad(HINSTANCE instance, const AnsiString& name, TColor maskColor) {
  TBitmap strip;
  try {
    strip.LoadFromResourceName(instance, name);
  } catch (const EInvalidGraphic&) {
    return false;
  } catch (const EFOpenError&) {
    return false;
  }
  // With a Width of 0 the loop below would never advance.
  if (strip.Empty() || Width <= 0) return false;
  std::vector<std::unique_ptr<TBitmap>> images;
  // A remainder narrower than Width is dropped: a strip 50 wide cut at 16 gives images at 0, 16
  // and 32.
  for (int x = 0; x + Width <= strip.Width(); x += Width) {
    auto b = std::make_unique<TBitmap>();
    if (strip.Height() == Height) {
      // A picture of the list's own height is cut out as it stands.
      b->Image().image = strip.Image().image.copy(x, 0, Width, Height);
    } else {
      TBitmap one;
      one.SetSize(Width, strip.Height());
      one.Canvas()->CopyRect(Rect(0, 0, Width, strip.Height()), *strip.Canvas(),
                             Rect(x, 0, x + Width, strip.Height()));
      b->SetSize(Width, Height);
      b->Canvas()->StretchDraw(Rect(0, 0, Width, Height), &one);
    }
    b->SetTransparentColor(maskColor);
    b->SetTransparent(true);
    images.push_back(std::move(b));
  }
  if (images.empty()) return false;
  // The old images go only here, after the whole strip has been cut, so the early returns leave
  // the list as it was.
  images_ = std::move(images);
  return true;
}

}  // namespace vcl
