#pragma once

// The built VST3 binary loaded as a host loads it, through nothing but its factory and the VST3
// interfaces: the raw host tests in this folder drive its components directly.

#include "common/HostedFormats.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <dlfcn.h>

#include <cstring>

namespace vx9test
{
/** The built binary, loaded as a host loads it, with instances of its audio component and of its
    edit controller. */
class RawVst3Module
{
public:
    RawVst3Module()
    {
        const auto bundle = vst3BundleUnderTest();
        const auto binary = bundle.getChildFile (
            juce::File (VX9_VST3_BINARY_PATH).getRelativePathFrom (juce::File (VX9_VST3_BUNDLE_PATH)));
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using ModuleEntry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*) ();
        const auto entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
        const auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        entered = entry != nullptr && entry (handle);
        factory = entered && getFactory != nullptr ? getFactory() : nullptr;
    }

    ~RawVst3Module()
    {
        if (factory != nullptr)
            factory->release();
        using ModuleExit = bool (*)();
        if (const auto exit = reinterpret_cast<ModuleExit> (dlsym (handle, "ModuleExit")); entered && exit != nullptr)
            exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    RawVst3Module (const RawVst3Module&) = delete;
    RawVst3Module& operator= (const RawVst3Module&) = delete;

    /** A new instance of the audio component, or nullptr. */
    Steinberg::Vst::IComponent* createComponent() const
    {
        if (factory == nullptr)
            return nullptr;
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Steinberg::PClassInfo info {};
            void* instance = nullptr;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
                && std::strcmp (info.category, kVstAudioEffectClass) == 0
                && factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, &instance)
                       == Steinberg::kResultOk)
                return static_cast<Steinberg::Vst::IComponent*> (instance);
        }
        return nullptr;
    }

    /** A new instance of the edit controller the component names, or nullptr. */
    Steinberg::Vst::IEditController* createController (Steinberg::Vst::IComponent& component) const
    {
        Steinberg::TUID controllerId {};
        void* instance = nullptr;
        if (factory != nullptr && component.getControllerClassId (controllerId) == Steinberg::kResultOk
            && factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, &instance)
                   == Steinberg::kResultOk)
            return static_cast<Steinberg::Vst::IEditController*> (instance);
        return nullptr;
    }

private:
    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};
} // namespace vx9test
