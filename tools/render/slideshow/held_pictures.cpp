/*
 * A small cache of fitted frames in order of use: a hit moves to the back, a miss is built or
 * decoded and added there, and the front makes way when it is full.
 */
#include "held_pictures.h"

#include "builtin_pictures.h"
#include "picture_decoder.h"

namespace molvane::render {

HRESULT HeldPictures::Get(int index, const Frame** picture, std::string* error) {
  for (auto held = held_.begin(); held != held_.end(); ++held) {
    if (held->index != index) continue;
    Entry found = std::move(*held);
    held_.erase(held);
    held_.push_back(std::move(found));
    *picture = held_.back().frame.get();
    return S_OK;
  }
  auto frame = std::make_unique<Frame>();
  if (paths_.empty()) {
    *frame = std::move(BuiltinPictures(fit_, format_).at(static_cast<std::size_t>(index)));
  } else {
    // The one least recently asked for goes first, so that the two never sit beside a third.
    if (held_.size() == kHeldPictures) held_.erase(held_.begin());
    const HRESULT result =
        LoadPicture(factory_, paths_[static_cast<std::size_t>(index)], fit_, frame.get(), error, format_);
    if (FAILED(result)) return result;
  }
  // Room was already made for a decoded picture, so this acts for built-in ones. With 0 and 1
  // held, asking for 0 and then 2 drops 1.
  if (held_.size() == kHeldPictures) held_.erase(held_.begin());
  held_.push_back({index, std::move(frame)});
  *picture = held_.back().frame.get();
  return S_OK;
}

}  // namespace molvane::render
