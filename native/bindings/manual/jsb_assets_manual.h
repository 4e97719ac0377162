#pragma once

namespace se {
class Object;
}

// Module registration callback 13: "setData" on the image asset's prototype, and the texture event subscriptions
// ("_registerListeners" on SimpleTexture, "_registerGFXSamplerUpdatedListener" on TextureBase,
// "_registerPassesUpdatedListener" on Material), which call the asset's own script methods when the native texture
// announces a new device texture, an uploaded image or a new sampler, or the material has rebuilt its passes. Runs after the asset unit, whose prototypes it extends.
bool register_all_assets_manual(se::Object *global);
