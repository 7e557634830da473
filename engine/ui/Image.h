#pragma once
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/json/EnumNames.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType { Simple, Filled };

// A picture (or a plain colour when there is none) stretched over the
// rectangle; filled images show only part of it.
class Image : public Graphic {
public:
    const std::shared_ptr<const Picture>& GetPicture() const { return picture; }
    void SetPicture(std::shared_ptr<const Picture> value) { picture = std::move(value); }

    ImageType Type() const { return type; }
    void SetType(ImageType value) { type = value; }
    FillMethod GetFillMethod() const { return fillMethod; }
    void SetFillMethod(FillMethod value) { fillMethod = value; }
    // Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial: 0
    // bottom, 1 right, 2 top, 3 left.
    int FillOrigin() const { return fillOrigin; }
    void SetFillOrigin(int value) { fillOrigin = value; }
    bool FillClockwise() const { return fillClockwise; }
    void SetFillClockwise(bool value) { fillClockwise = value; }
    float FillAmount() const { return fillAmount; }
    // Clamped to 0..1 (NaN counts as 0).
    void SetFillAmount(float value);
    bool PreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value) { preserveAspect = value; }

    // Sizes the rectangle to the picture's pixel size.
    void SetNativeSize();

    void AddDrawItems(const Affine2D& world, std::vector<DrawItem>& out) const override;
    void Fields(FieldBinder& b) override;

private:
    std::shared_ptr<const Picture> picture;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1;
    bool preserveAspect = false;
};

template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::pair<std::string_view, ImageType>, 2> entries{
        {{"Simple", ImageType::Simple}, {"Filled", ImageType::Filled}}};
};

template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::pair<std::string_view, FillMethod>, 3> entries{
        {{"Horizontal", FillMethod::Horizontal},
         {"Vertical", FillMethod::Vertical},
         {"Radial360", FillMethod::Radial360}}};
};

} // namespace engine
