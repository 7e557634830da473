/*
 * Turns an image into at most one draw item, built on the base item and extended with the picture
 * and fill settings. The fill amount is clamped both in its setter and after field binding, so
 * drawing relies on a value from 0 to 1.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/FieldBinder.h"

namespace engine {
namespace {
// NaN needs its own test because std::clamp would pass it through.
float ClampFill(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }
} // namespace

void Image::SetFillAmount(float value) { fillAmount = ClampFill(value); }

void Image::SetNativeSize() {
    // One canvas unit per picture pixel; without a picture the size stays.
    if (picture) GetTransform().SetSize({static_cast<float>(picture->width), static_cast<float>(picture->height)});
}

void Image::AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const {
    DrawItem item = BaseItem(world);
    if (item.color.a <= 0) return;
    bool filled = type == ImageType::Filled;
    if (filled && fillAmount <= 0) return;
    if (preserveAspect && picture && picture->width > 0 && picture->height > 0 && item.rect.size.y > 0) {
        float pictureAspect = static_cast<float>(picture->width) / static_cast<float>(picture->height);
        float rectAspect = item.rect.size.x / item.rect.size.y;
        Vec2 pivot = GetTransform().Pivot();
        // The rectangle is wider than the picture, so the height stays and the width shrinks, with
        // the slack split by the pivot. A square picture in 200 x 100 with pivot 0.5 becomes 100
        // wide and starts 50 further right.
        if (rectAspect > pictureAspect) {
            float width = item.rect.size.y * pictureAspect;
            item.rect.min.x += (item.rect.size.x - width) * pivot.x;
            item.rect.size.x = width;
        } else {
            float height = item.rect.size.x / pictureAspect;
            item.rect.min.y += (item.rect.size.y - height) * pivot.y;
            item.rect.size.y = height;
        }
    }
    item.picture = picture;
    item.fill.filled = filled;
    item.fill.method = fillMethod;
    item.fill.origin = fillOrigin;
    item.fill.amount = fillAmount;
    item.fill.clockwise = fillClockwise;
    out.push_back(std::move(item));
}

void Image::Fields(FieldBinder& b) {
    Graphic::Fields(b);
    b("picture", picture);
    b("imageType", type);
    b("fillMethod", fillMethod);
    b("fillOrigin", fillOrigin);
    b("fillClockwise", fillClockwise);
    b("fillAmount", fillAmount);
    // Binding writes the field directly, past SetFillAmount, so the range is restored here.
    fillAmount = ClampFill(fillAmount);
    b("preserveAspect", preserveAspect);
}

} // namespace engine
