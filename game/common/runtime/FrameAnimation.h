#pragma once
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/ui/DrawList.h"

namespace engine {
class Image;
}

namespace KestinCommon {

// A frame-by-frame picture animation: steps at most one frame per tick once
// more than 1 / FPS seconds (scaled) have gathered. The display variants
// below show the pictures; the base shows nothing. Values are authored.
class FrameAnimation : public engine::Component {
public:
    float FPS = 5;
    std::vector<std::shared_ptr<const engine::Picture>> PictureFrames;
    bool IsPlaying = false;
    bool Foward = true;
    bool AutoPlay = false;
    bool Loop = false;
    // When not 0, FrameOffset is drawn from [0, RandomFrameOffset) on the first frame.
    int RandomFrameOffset = 0;
    // Added to the frame number when a picture is shown (wrapped, also when negative).
    int FrameOffset = 0;

    int FrameCount() const { return static_cast<int>(PictureFrames.size()); }
    int CurrentFrame() const { return mCurFrame; }
    void Play();
    void PlayReverse();
    void Pause();
    void Resume();
    // Frame 0, shows picture 0, stops.
    void Stop();
    // Frame 0, shows picture 0, plays forward.
    void Rewind();
    // Authoring command: the pictures in name order.
    void Sort();

    void Fields(engine::FieldBinder& b) override;
    void Start() override;
    void Update() override;

protected:
    virtual void SetFrame(int idx) { (void)idx; }
    // The picture for frame `frame`: (frame + FrameOffset) wrapped into the list.
    int PictureIndex(int frame) const;

private:
    void Show(int frame);

    int mCurFrame = 0;
    float mDelta = 0;
    float FrameTime = 0.2f;
};

// Shows the frames on the picture of its own object. This engine draws
// pictures through UI images only, so that is the object's Image.
class RendererFrameAnimation : public FrameAnimation {
public:
    void Awake() override;

protected:
    void SetFrame(int idx) override;

private:
    engine::Handle<engine::Image> _renderer;
};

// Shows the frames on the object's UI image, resized to each picture's own
// size when nativeSize is set.
class ImageFrameAnimation : public FrameAnimation {
public:
    bool nativeSize = false;
    engine::Handle<engine::Image> ImageSource;

    void Fields(engine::FieldBinder& b) override;
    void Awake() override;

protected:
    void SetFrame(int idx) override;
};

} // namespace KestinCommon
