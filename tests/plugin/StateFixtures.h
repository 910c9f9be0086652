#pragma once

#include "common/Signals.h"
#include "common/StateBlobs.h"
#include "learn/LevelTrace.h"
#include "plugin/ParameterIds.h"
#include "state/StateCodecs.h"
#include "state/StateKeys.h"

#include <cstdlib>

/** Saved state blobs kept under tests/fixtures/state: the bytes a host stored, read back by the
    tests so that a change of the format shows. Set VX9_REGENERATE_FIXTURES=1 to write them anew
    from the makers below (never needed unless the format changes on purpose). */
namespace vx9test::fixtures
{
inline juce::File stateFixture (const char* name)
{
    return juce::File (VX9_TEST_FIXTURES_DIR).getChildFile ("state").getChildFile (name);
}

/** A fresh instance's state. */
inline juce::MemoryBlock makeFresh()
{
    VX9AudioProcessor p;
    return savedState (p);
}

/** Every parameter away from its default; Drum "Toms", FET, TAPE drive. */
inline juce::MemoryBlock makeEdited()
{
    VX9AudioProcessor p;
    setValueOf (p, IDs::threshold, -31.5f);
    setValueOf (p, IDs::ratio, 6.5f);
    setValueOf (p, IDs::attack, 3.2f);
    setValueOf (p, IDs::release, 450.0f);
    setValueOf (p, IDs::knee, 40.0f);
    setValueOf (p, IDs::mix, 80.0f);
    setValueOf (p, IDs::output, 2.5f);
    setValueOf (p, IDs::autoMakeup, 1.0f);
    setValueOf (p, IDs::autoRelease, 1.0f);
    setValueOf (p, IDs::character, (float) vx9::kCharacterFet);
    setValueOf (p, IDs::source, (float) vx9::kSourceDrum);
    setValueOf (p, IDs::nuance, 3.0f);
    setValueOf (p, IDs::driveOn, 1.0f);
    setValueOf (p, IDs::drive, 35.0f);
    setValueOf (p, IDs::driveType, (float) vx9::kDriveTape);
    return savedState (p);
}

/** The makeup curve used by the learned fixture: 13 rising points from (0, 0). */
inline vx9::MakeupCurve fixtureCurve (float scale)
{
    vx9::MakeupCurve c;
    c.valid = true;
    const float grDb[] = { 0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 12.0f, 15.0f, 20.0f };
    for (int i = 0; i < vx9::kMakeupCurvePoints; ++i)
    {
        c.grDb[(size_t) i] = grDb[i];
        c.correctionDb[(size_t) i] = -scale * 0.05f * grDb[i];
    }
    return c;
}

/** The level trace of the learned fixture: 3 s of 48 kHz bursts, every other second silent. */
inline vx9::LevelTrace fixtureTrace()
{
    const auto loud = noise (1, 48000, 0.5f, 77);
    const auto quiet = silence (1, 48000);
    const auto audio = joined ({ loud, quiet, loud });
    return vx9::makeLevelTrace (audio.getReadPointer (0), (size_t) audio.getNumSamples(), 48000.0);
}

/** What a completed Learn leaves in the state: measurements, trace, curves, histogram, drive EQ
    table, learn identifier, target, and the settings and baselines it wrote. */
inline juce::MemoryBlock makeLearned()
{
    VX9AudioProcessor p;
    setValueOf (p, IDs::source, (float) vx9::kSourceVocal);
    setValueOf (p, IDs::threshold, -24.3f);
    setValueOf (p, IDs::ratio, 3.2f);
    setValueOf (p, IDs::attack, 12.5f);
    setValueOf (p, IDs::release, 180.0f);
    setValueOf (p, IDs::knee, 50.0f);
    {
        const juce::ScopedLock lock (p.stateLock);
        auto s = p.parameters.state;
        s.setProperty (vx9::keys::valid, true, nullptr);
        s.setProperty (vx9::keys::p50, -22.0, nullptr);
        s.setProperty (vx9::keys::p75, -18.5, nullptr);
        s.setProperty (vx9::keys::p90, -15.0, nullptr);
        s.setProperty (vx9::keys::p95, -13.25, nullptr);
        s.setProperty (vx9::keys::peak, -6.0, nullptr);
        s.setProperty (vx9::keys::rms, -20.0, nullptr);
        s.setProperty (vx9::keys::crest, 14.0, nullptr);
        s.setProperty (vx9::keys::rise, 6.5, nullptr);
        s.setProperty (vx9::keys::riseN, 14, nullptr);
        s.setProperty (vx9::keys::decay, 120.0, nullptr);
        s.setProperty (vx9::keys::decayN, 11, nullptr);
        s.setProperty (vx9::keys::onsetRate, 1.5, nullptr);
        s.setProperty (vx9::keys::onsetIvl, 650.0, nullptr);
        s.setProperty (vx9::keys::hf, 0.22, nullptr);
        s.setProperty (vx9::keys::sustain, 0.55, nullptr);
        s.setProperty (vx9::keys::seconds, 8.0, nullptr);
        s.setProperty (vx9::keys::trace, vx9::traceToText (fixtureTrace()), nullptr);
        s.setProperty (vx9::keys::makeupCurve,
                       vx9::makeupCurveSetToText ({ fixtureCurve (1.0f), fixtureCurve (2.0f), fixtureCurve (3.0f) }),
                       nullptr);
        vx9::LevelHistogram h;
        h.valid = true;
        for (int bin = 50; bin < 75; ++bin)
        {
            h.weight[(size_t) bin] = 1.0f / 25.0f;
            h.crestDb[(size_t) bin] = 10.0f + 0.1f * (float) bin;
        }
        s.setProperty (vx9::keys::makeupHist, vx9::levelHistogramToText (h), nullptr);
        vx9::DriveEqTable eq;
        eq.valid = true;
        for (int k = 0; k < vx9::kDriveTypes; ++k)
            eq.makeupDb[(size_t) k] = { 0.0f, -0.25f, -0.75f, -1.5f, -3.0f - (float) k };
        s.setProperty (vx9::keys::driveEq, vx9::driveEqToText (eq), nullptr);
        s.setProperty (vx9::keys::learnId, 123456789, nullptr);
        s.setProperty (vx9::keys::targetDb, 6.5, nullptr);
        s.setProperty (vx9::keys::appliedSource, 1, nullptr);
        s.setProperty (vx9::keys::baseThreshold, -24.3, nullptr);
        s.setProperty (vx9::keys::baseRatio, 3.2, nullptr);
        s.setProperty (vx9::keys::baseAttack, 12.5, nullptr);
        s.setProperty (vx9::keys::baseRelease, 180.0, nullptr);
        s.setProperty (vx9::keys::baseKnee, 50.0, nullptr);
        s.setProperty (vx9::keys::baseCharacter, 1.0, nullptr);
    }
    return savedState (p);
}

/** A state as an older version wrote it: no format version, baselines or applied keys, the
    character Learn chose in the parameter itself with the automatic mark, the obsolete
    threshold correction and the old "learn" parameter. */
inline juce::MemoryBlock makeLegacy()
{
    return blobOfText (R"(<?xml version="1.0" encoding="UTF-8"?>)"
                       "\n<PARAMETERS vx9LearnCharAuto=\"1\" vx9LearnThrCorr=\"-1.5\">"
                       "<PARAM id=\"threshold\" value=\"-20.0\"/><PARAM id=\"ratio\" value=\"5.0\"/>"
                       "<PARAM id=\"attack\" value=\"10.0\"/><PARAM id=\"release\" value=\"200.0\"/>"
                       "<PARAM id=\"knee\" value=\"25.0\"/><PARAM id=\"mix\" value=\"100.0\"/>"
                       "<PARAM id=\"output\" value=\"0.0\"/><PARAM id=\"autoMakeup\" value=\"1.0\"/>"
                       "<PARAM id=\"autoRelease\" value=\"0.0\"/><PARAM id=\"character\" value=\"3.0\"/>"
                       "<PARAM id=\"source\" value=\"2.0\"/><PARAM id=\"nuance\" value=\"1.0\"/>"
                       "<PARAM id=\"bypass\" value=\"0.0\"/><PARAM id=\"learn\" value=\"1.0\"/>"
                       "<PARAM id=\"driveOn\" value=\"0.0\"/><PARAM id=\"drive\" value=\"0.0\"/>"
                       "<PARAM id=\"driveType\" value=\"0.0\"/></PARAMETERS>");
}

/** The bytes of a fixture; written first from `make` when VX9_REGENERATE_FIXTURES is set. */
inline juce::MemoryBlock load (const char* name, juce::MemoryBlock (*make)())
{
    const auto file = stateFixture (name);
    if (std::getenv ("VX9_REGENERATE_FIXTURES") != nullptr)
    {
        file.getParentDirectory().createDirectory();
        const auto blob = make();
        file.replaceWithData (blob.getData(), blob.getSize());
    }
    juce::MemoryBlock blob;
    file.loadFileAsData (blob);
    return blob;
}
} // namespace vx9test::fixtures
