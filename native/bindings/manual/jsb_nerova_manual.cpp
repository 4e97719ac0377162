#include "bindings/manual/jsb_nerova_manual.h"
#include "bindings/manual/jsb_nerova_values.h"

#include "bindings/jswrapper/SeApi.h"
#include "bindings/kit/jsb_kit_hand.h"
#include "bindings/kit/jsb_kit_units.h"
#include "bindings/manual/jsb_manual_common.h"
#include "platform/FileUtils.h"
#include "platform/SAXParser.h"

namespace jsb {

namespace {

se::ScriptClass *g_fileUtilsClass = nullptr;
se::ScriptClass *g_plistParserClass = nullptr;

// Instances of the stand-in classes made by script carry no native object; getInstance gives the real one.
bool js_nativeOnly_constructor(se::CallState & /*s*/) { return true; }
bool js_nativeOnly_finalize(se::CallState & /*s*/) { return true; }
SE_BIND_FINALIZE_FUNC(js_nativeOnly_finalize);
SE_BIND_CTOR(js_nativeOnly_constructor, nullptr, js_nativeOnly_finalize);

bool js_FileUtils_getInstance(se::CallState &s) {
    return kit::wrap(qz::FileUtils::getInstance(), s.rval(), kit::Hold::Raw, nullptr, g_fileUtilsClass);
}
SE_BIND_FUNC(js_FileUtils_getInstance);

se::ScriptClass *standInClass(const char *name, se::Object *jsbObject) {
    se::ScriptClass *cls = se::ScriptClass::create(name, jsbObject, nullptr, _SE(js_nativeOnly_constructor));
    cls->setFinalizer(_SE(js_nativeOnly_finalize));
    // It takes whatever it is given and makes no native object (for the reference of the script API).
    cls->recordMember({.name = name,
                       .kind = se::MemberKind::Constructor,
                       .declared = &kit::hand::kSignature<void, kit::hand::Any>});
    return cls;
}

} // namespace

se::ScriptClass *fileUtilsClass(se::Object *jsbObject) {
    if (auto *cls = se::ClassRegistry::get<qz::FileUtils>()) {
        g_fileUtilsClass = cls;
        return cls;
    }
    g_fileUtilsClass = standInClass("FileUtils", jsbObject);
    /// Answers the file utilities, through which the game's files are found and read.
    g_fileUtilsClass->addStaticMethod("getInstance", _SE(js_FileUtils_getInstance));
    g_fileUtilsClass->recordMember({.name = "getInstance",
                                    .kind = se::MemberKind::StaticMethod,
                                    .declared = &kit::hand::kSignature<kit::hand::Object<qz::FileUtils>>});
    g_fileUtilsClass->install();
    se::ClassRegistry::set<qz::FileUtils>(g_fileUtilsClass);
    return g_fileUtilsClass;
}

se::ScriptClass *plistParserClass(se::Object *jsbObject) {
    if (auto *cls = se::ClassRegistry::get<qz::SAXParser>()) {
        g_plistParserClass = cls;
        return cls;
    }
    g_plistParserClass = standInClass("PlistParser", jsbObject);
    g_plistParserClass->install();
    se::ClassRegistry::set<qz::SAXParser>(g_plistParserClass);
    return g_plistParserClass;
}

} // namespace jsb

bool register_all_nerova_manual(se::Object *global) {
    se::Object *jsbObject = jsb::namespaceObject(global, "jsb");
    jsb::registerValueBindings(jsbObject);
    jsb::registerPlistParser(jsbObject);
    jsb::registerLocalStorage(global);
    jsb::registerFileFunctions(jsbObject);
    jsb::registerCanvasBindings();
    se::dropReference(jsbObject);
    return true;
}
