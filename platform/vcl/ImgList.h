// Image lists: pictures of one size, drawn by index.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Graphics.h"

namespace vcl {

class TImageList : public TComponent {
  VCL_CLASS(TImageList, TComponent)
  explicit TImageList(TComponent* AOwner);
  ~TImageList() override;
  int Width = 16;
  int Height = 16;
  int Count() const { return int(images_.size()); }
  // Adds the picture (scaled to Width x Height); returns its index.
  int Add(TBitmap* image, TBitmap* mask);
  // The mask colour's pixels become transparent.
  int AddMasked(TBitmap* image, TColor maskColor);
  void Delete(int index);
  void Clear();
  // Copies picture index into bitmap; raises EInvalidOperation for a bad index.
  void GetBitmap(int index, TBitmap* bitmap);
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
  // Replaces the images by those of the picture name in the resource folder
  // of the module instance names (TBitmap::LoadFromResourceName): a strip cut
  // into Width-wide images, maskColor transparent. False, the list left
  // alone, when the picture is missing or not valid.
  bool ResourceLoad(HINSTANCE instance, const AnsiString& name, TColor maskColor);

 private:
  std::vector<std::unique_ptr<TBitmap>> images_;
};

}  // namespace vcl
