/*
 * Carries the sky and ground ambient values from the scene's record to the runtime object, and
 * converts them to and from 8-bit colours. The accessors go through hdrOrLdr, so a value set in
 * one mode leaves the other mode's field as it was. initialize copies both sets, and later edits
 * of the record go through its attachment together with the matching runtime setter.
 */
#include "scene/Ambient.h"

#include "scene/Light.h"

namespace qz::scene {

namespace {

// Divides by the largest channel only when that exceeds 1, so the hue is kept and darker colours
// pass unchanged. (2, 1, 0.5) gives scale 0.5, then (1, 0.5, 0.25), then the bytes 255, 127 and
// 63, as the casts truncate.
Color lightingColor(const Vec4 &value) {
    float x = value.x;
    float y = value.y;
    float z = value.z;
    float m = x;
    if (y > m) m = y;
    if (z > m) m = z;
    // Keeps the division below finite for black; the resulting scale of 10000 is then ignored.
    if (m < 0.0001F) m = 0.0001F;
    const float scale = 1.0F / m;
    if (scale < 1.0F) {
        x *= scale;
        y *= scale;
        z *= scale;
    }
    return Color(static_cast<uint8_t>(x * 255.0F), static_cast<uint8_t>(y * 255.0F), static_cast<uint8_t>(z * 255.0F),
                 255);
}

Vec4 fromColor(const Color &color) {
    return Vec4(static_cast<float>(color.r) / 255.0F, static_cast<float>(color.g) / 255.0F,
                static_cast<float>(color.b) / 255.0F, static_cast<float>(color.a) / 255.0F);
}

} // namespace

void Ambient::initialize(const AmbientInfo &info) {
    skyColorHDR = info.skyColorHDR;
    skyIllumHDR = info.skyIllumHDR;
    groundAlbedoHDR = info.groundAlbedoHDR;
    skyColorLDR = info.skyColorLDR;
    skyIllumLDR = info.skyIllumLDR;
    groundAlbedoLDR = info.groundAlbedoLDR;
}

const Vec4 &Ambient::getSkyColor() const { return hdrOrLdr(skyColorHDR, skyColorLDR); }
void Ambient::setSkyColor(const Vec4 &color) { hdrOrLdr(skyColorHDR, skyColorLDR) = color; }
float Ambient::getSkyIllum() const { return hdrOrLdr(skyIllumHDR, skyIllumLDR); }
void Ambient::setSkyIllum(float illum) { hdrOrLdr(skyIllumHDR, skyIllumLDR) = illum; }
const Vec4 &Ambient::getGroundAlbedo() const { return hdrOrLdr(groundAlbedoHDR, groundAlbedoLDR); }
void Ambient::setGroundAlbedo(const Vec4 &color) { hdrOrLdr(groundAlbedoHDR, groundAlbedoLDR) = color; }

void AmbientInfo::activate(Ambient *resource) { _resource.activate(resource, *this); }

const Vec4 &AmbientInfo::getSkyColor() const { return hdrOrLdr(skyColorHDR, skyColorLDR); }

void AmbientInfo::setSkyColor(const Vec4 &color) {
    _resource.write(hdrOrLdr(skyColorHDR, skyColorLDR), color, &Ambient::setSkyColor);
}

float AmbientInfo::getSkyIllum() const { return hdrOrLdr(skyIllumHDR, skyIllumLDR); }

void AmbientInfo::setSkyIllum(float illum) {
    _resource.write(hdrOrLdr(skyIllumHDR, skyIllumLDR), illum, &Ambient::setSkyIllum);
}

const Vec4 &AmbientInfo::getGroundAlbedo() const { return hdrOrLdr(groundAlbedoHDR, groundAlbedoLDR); }

void AmbientInfo::setGroundAlbedo(const Vec4 &color) {
    _resource.write(hdrOrLdr(groundAlbedoHDR, groundAlbedoLDR), color, &Ambient::setGroundAlbedo);
}

Color AmbientInfo::getSkyLightingColor() const { return lightingColor(getSkyColor()); }
// The bytes come back as 0 to 1, so an intensity above 1 that the getter scaled away is not
// restored; alpha lands in w.
void AmbientInfo::setSkyLightingColor(const Color &color) { setSkyColor(fromColor(color)); }
Color AmbientInfo::getGroundLightingColor() const { return lightingColor(getGroundAlbedo()); }
void AmbientInfo::setGroundLightingColor(const Color &color) { setGroundAlbedo(fromColor(color)); }

} // namespace qz::scene
