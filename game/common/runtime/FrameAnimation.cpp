/*
 * Steps a frame counter over a list of pictures and passes the wrapped picture index to SetFrame,
 * which the variants override to fill an Image. Start fixes the step time and the offset, Update
 * gathers time and moves the counter, and the public controls change only the counter and flags.
 */
#include "game/common/runtime/FrameAnimation.h"

#include <algorithm>

#include "engine/assets/FieldBinder.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

namespace KestinCommon {

void FrameAnimation::Fields(engine::FieldBinder& b) {
    b("FPS", FPS);
    b("PictureFrames", PictureFrames);
    b("IsPlaying", IsPlaying);
    b("Foward", Foward);
    b("AutoPlay", AutoPlay);
    b("Loop", Loop);
    b("RandomFrameOffset", RandomFrameOffset);
    b("FrameOffset", FrameOffset);
}

void FrameAnimation::Play() {
    // Only the flags change, so playback goes on from the current frame; Rewind is the one that
    // returns to frame 0.
    IsPlaying = true;
    Foward = true;
}

void FrameAnimation::PlayReverse() {
    IsPlaying = true;
    Foward = false;
}

void FrameAnimation::Pause() { IsPlaying = false; }

void FrameAnimation::Resume() { IsPlaying = true; }

void FrameAnimation::Stop() {
    mCurFrame = 0;
    // Frame 0 still goes through FrameOffset: with an offset of 2 and five pictures, picture 2 is
    // shown.
    Show(0);
    IsPlaying = false;
}

void FrameAnimation::Rewind() {
    mCurFrame = 0;
    Show(0);
    Play();
}

void FrameAnimation::Sort() {
    std::stable_sort(PictureFrames.begin(), PictureFrames.end(), [](const auto& a, const auto& b) {
        // Null pictures compare as an empty path and come first. The order is by text, so "10"
        // precedes "2".
        return (a ? a->path : std::string()) < (b ? b->path : std::string());
    });
}

void FrameAnimation::Start() {
    // Computed once, so a later change of FPS does not alter the speed. An FPS of 0 or less gives
    // 0, a step on each tick with time passing.
    FrameTime = FPS > 0 ? 1.0f / FPS : 0.0f;
    if (RandomFrameOffset != 0) FrameOffset = engine::Random::Range(0, RandomFrameOffset);
    // AutoPlay decides here, overriding an authored IsPlaying either way.
    if (AutoPlay) Play();
    else IsPlaying = false;
}

int FrameAnimation::PictureIndex(int frame) const {
    int count = FrameCount();
    if (count <= 0) return 0;
    // Positive modulo: a negative offset must not give a negative index.
    long long i = (static_cast<long long>(frame) + FrameOffset) % count;
    // With five pictures, frame 0 and offset -2 the remainder is -2, which becomes 3.
    return static_cast<int>(i < 0 ? i + count : i);
}

void FrameAnimation::Show(int frame) {
    if (FrameCount() > 0) SetFrame(PictureIndex(frame));
}

void FrameAnimation::Update() {
    if (!IsPlaying || PictureFrames.empty()) return;
    mDelta += engine::Time::DeltaTime();
    if (!(mDelta > FrameTime)) return;
    mCurFrame += Foward ? 1 : -1;
    // The surplus is dropped, not carried over: at 5 FPS a tick of 0.5 seconds still moves one
    // frame.
    mDelta = 0;
    if (mCurFrame >= FrameCount()) {
        if (!Loop) {
            // The last picture stays visible and the counter rests one past the end, so
            // PlayReverse begins with the last frame.
            IsPlaying = false;
            return;
        }
        mCurFrame = 0;
    } else if (mCurFrame < 0) {
        if (!Loop) {
            IsPlaying = false;
            return;
        }
        mCurFrame = FrameCount() - 1;
    }
    Show(mCurFrame);
}

void RendererFrameAnimation::Awake() {
    _renderer = engine::Handle<engine::Image>(GetGameObject()->GetComponent<engine::Image>());
}

void RendererFrameAnimation::SetFrame(int idx) {
    if (auto* image = _renderer.Get()) image->SetPicture(PictureFrames[static_cast<std::size_t>(idx)]);
}

void ImageFrameAnimation::Fields(engine::FieldBinder& b) {
    FrameAnimation::Fields(b);
    b("nativeSize", nativeSize);
}

void ImageFrameAnimation::Awake() {
    ImageSource = engine::Handle<engine::Image>(GetGameObject()->GetComponent<engine::Image>());
}

void ImageFrameAnimation::SetFrame(int idx) {
    engine::Image* image = ImageSource.Get();
    if (!image) return;
    image->SetPicture(PictureFrames[static_cast<std::size_t>(idx)]);
    // Comes after SetPicture, as the size is taken from the picture just set.
    if (nativeSize) image->SetNativeSize();
}

} // namespace KestinCommon
