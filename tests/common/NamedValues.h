#pragma once

// The named characters, drive types and sources, so that tables of cases can say "kSourceDrum"
// rather than a number or a fully qualified name.

#include "dsp/CompressorSettings.h"
#include "learn/SourceProfile.h"

using vx9::kCharacterAuto;
using vx9::kCharacterFet;
using vx9::kCharacterOpto;
using vx9::kCharacterVca;

using vx9::kDriveFet;
using vx9::kDriveTape;
using vx9::kDriveTransformer;
using vx9::kDriveTube;

using vx9::kSourceBass;
using vx9::kSourceBrass;
using vx9::kSourceDrum;
using vx9::kSourceGuitar;
using vx9::kSourceKeys;
using vx9::kSourceMix;
using vx9::kSourcePercussion;
using vx9::kSourcePiano;
using vx9::kSourceStrings;
using vx9::kSourceSynth;
using vx9::kSourceUniversal;
using vx9::kSourceVocal;
using vx9::kSourceWoodwind;
