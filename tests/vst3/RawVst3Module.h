#pragma once

// The built VST3 binary loaded as a host loads it, through nothing but its factory and the VST3
// interfaces: the raw host tests in this folder drive its components directly.

#include "common/HostedFormats.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cstring>
#include <map>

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

/** An instance of the plug-in as a host holds one: the audio component and its edit controller,
    initialised and connected to each other, and to the host's component handler when one is
    given. ready tells whether all of that succeeded. */
class RawVst3Plugin
{
public:
    explicit RawVst3Plugin (const RawVst3Module& module, Steinberg::Vst::IComponentHandler* handler = nullptr)
        : component (module.createComponent())
    {
        using Steinberg::kResultOk;
        if (component == nullptr || component->initialize (nullptr) != kResultOk)
            return;
        controller = module.createController (*component);
        if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
            return;
        component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, (void**) &controllerPoint);
        ready = componentPoint != nullptr && controllerPoint != nullptr
                && componentPoint->connect (controllerPoint) == kResultOk
                && controllerPoint->connect (componentPoint) == kResultOk
                && (handler == nullptr || controller->setComponentHandler (handler) == kResultOk);
    }

    ~RawVst3Plugin()
    {
        if (controller != nullptr)
            controller->setComponentHandler (nullptr);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    RawVst3Plugin (const RawVst3Plugin&) = delete;
    RawVst3Plugin& operator= (const RawVst3Plugin&) = delete;

    /** What the host reads back from the controller: each parameter's value by its title. */
    std::map<juce::String, double> hostValues() const
    {
        std::map<juce::String, double> values;
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk)
                values[juce::String (juce::CharPointer_UTF16 (
                    reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)))] =
                    controller->getParamNormalized (info.id);
        }
        return values;
    }

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool ready = false;
};
} // namespace vx9test
