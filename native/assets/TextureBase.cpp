/*
 * Keeps a texture's sampler settings in step with a device sampler and gives the texture its id
 * and hash. The setters write the plain field and its twin in the sampler description, then call
 * refreshSampler, which looks the sampler up and tells the listeners. deserialize drives the same
 * setters from a comma-separated string, while getGFXSampler fetches lazily for a texture whose
 * settings were never changed.
 */
#include "assets/TextureBase.h"

#include <cstdlib>
#include <vector>

#include "base/IdGenerator.h"
#include "core/platform/Debug.h"
#include "renderer/gfx-device/Device.h"

namespace qz {

namespace {

constexpr int32_t kNoDeviceForSampler = 9302;

// The id's bytes, each read as a signed 8-bit value, folded from the seed 666.
uint32_t hashOfId(const std::string &id) {
    uint32_t hash = 666;
    for (const char c : id) hash = gfx::hashCombine(hash, static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c))));
    return hash;
}

// The non-empty comma-separated pieces, after one empty piece, so that piece 1 is the first field.
std::vector<std::string> samplerPieces(const std::string &text) {
    std::vector<std::string> pieces{std::string()};
    size_t start = 0;
    // The text "2,,1" gives the pieces "", "2" and "1": an empty field is dropped and the later
    // ones move up.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

// atoi gives 0 for a piece that does not start with a number.
uint32_t integerOf(const std::string &piece) { return static_cast<uint32_t>(atoi(piece.c_str())); }

} // namespace

TextureBase::TextureBase() : _id(textureIdGenerator.nextId()), _device(gfx::Device::getInstance()) {
    _hash = hashOfId(_id);
}

gfx::Sampler *TextureBase::getGFXSampler() {
    // The samplers live in the device's cache, which goes with the device: a destroyed device has none to hand out.
    if (_device != nullptr && _device->isDestroyed()) {
        _gfxSampler = nullptr;
        return nullptr;
    }
    if (_gfxSampler == nullptr) {
        if (_device != nullptr) {
            _gfxSampler = _device->getSampler(_samplerInfo);
        } else {
            debug::printById(debug::KIND_ERROR, debug::makeDetailsHint(debug::KIND_ERROR, kNoDeviceForSampler), nullptr, 0);
        }
    }
    return _gfxSampler;
}

void TextureBase::refreshSampler() {
    // Without a device the event still goes out, carrying a null sampler.
    if (_device != nullptr) _gfxSampler = _device->isDestroyed() ? nullptr : _device->getSampler(_samplerInfo);
    _eventTarget.dispatch<SamplerUpdated>(this, _gfxSampler);
}

void TextureBase::setFilters(gfx::Filter minFilter, gfx::Filter magFilter) {
    _minFilter = minFilter;
    _magFilter = magFilter;
    _samplerInfo.minFilter = minFilter;
    _samplerInfo.magFilter = magFilter;
    refreshSampler();
}

void TextureBase::setMipFilter(gfx::Filter mipFilter) {
    _mipFilter = mipFilter;
    _samplerInfo.mipFilter = mipFilter;
    refreshSampler();
}

void TextureBase::setWrapMode(uint32_t wrapS, uint32_t wrapT, uint32_t wrapR) {
    _wrapS = wrapS;
    _wrapT = wrapT;
    _wrapR = wrapR;
    _samplerInfo.addressU = static_cast<gfx::Address>(wrapS);
    _samplerInfo.addressV = static_cast<gfx::Address>(wrapT);
    _samplerInfo.addressW = static_cast<gfx::Address>(wrapR);
    refreshSampler();
}

void TextureBase::setAnisotropy(uint32_t anisotropy) {
    _anisotropy = anisotropy;
    _samplerInfo.maxAnisotropy = anisotropy;
    refreshSampler();
}

gfx::Format TextureBase::getGFXFormat() const {
    // Formats not listed are cast straight across, which relies on their numbers being equal to
    // those of the device enum.
    switch (_format) {
        case PixelFormat::RGB_A_PVRTC_2BPPV1: return gfx::Format::PVRTC_RGB2;
        case PixelFormat::RGB_A_PVRTC_4BPPV1: return gfx::Format::PVRTC_RGB4;
        case PixelFormat::RGB_A_ETC1: return gfx::Format::ETC_RGB8;
        default: return static_cast<gfx::Format>(_format);
    }
}

boost::any TextureBase::serialize(const boost::any & /*context*/) { return std::string(); }

void TextureBase::deserialize(const boost::any &data, const boost::any & /*handle*/) {
    const auto *text = boost::any_cast<std::string>(&data);
    if (text == nullptr) return;
    const std::vector<std::string> pieces = samplerPieces(*text);
    // Piece 0 is the empty lead, so 5 pieces mean four fields and 7 mean six. Mip filter and
    // anisotropy are taken only as a pair: a fifth field alone is ignored. A full string announces
    // SamplerUpdated four times, once per setter.
    if (pieces.size() >= 5) {
        setFilters(static_cast<gfx::Filter>(integerOf(pieces[1])), static_cast<gfx::Filter>(integerOf(pieces[2])));
        // The string has no field for the third wrap direction, so it follows the first.
        setWrapMode(integerOf(pieces[3]), integerOf(pieces[4]), integerOf(pieces[3]));
    }
    if (pieces.size() >= 7) {
        setMipFilter(static_cast<gfx::Filter>(integerOf(pieces[5])));
        setAnisotropy(integerOf(pieces[6]));
    }
}

} // namespace qz
