#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/** What the editor's widgets draw and decide, computed apart from the components so that tests
    can check it against the numbers the editor must show. Angles are in degrees clockwise from
    straight up; units are the component's. Pure functions; any thread. */
namespace vx9ui
{
/** TARGET's range in dB and the step a dragged target moves in. */
inline constexpr float kTargetMinDb = 1.0f;
inline constexpr float kTargetMaxDb = 20.0f;
inline constexpr float kTargetStepDb = 0.1f;
/** The target track runs from -140 degrees (0 dB) to +140 degrees (20 dB). */
inline constexpr float kTargetHalfSweepDeg = 140.0f;
/** A marker drag moves nothing while the pointer stays this many pixels (rounded) or fewer
    from where it was pressed. */
inline constexpr int kMarkerDeadZonePx = 2;
/** The marker's handle takes clicks within this distance of its handle point. */
inline constexpr float kMarkerGrabRadius = 15.0f;
/** The faded marker of a detached target (the controls no longer follow it). */
inline constexpr float kDetachedFade = 0.35f;
/** A limit tick is drawn only while the reachable maximum is below this. */
inline constexpr float kLimitTickBelowDb = 19.95f;

/** theta (t) = t / 20 x 280 - 140: 0 dB at -140, 10 dB straight up, 20 dB at +140. */
float targetAngleDeg (float targetDb);

/** The point at distance from centre on the angle: (cx + d sin a, cy - d cos a). */
juce::Point<float> pointOnAngle (juce::Point<float> centre, float distance, float angleDeg);

/** The angle of position seen from centre: atan2 (x - cx, -(y - cy)), -180..180. */
float pointerAngleDeg (juce::Point<float> centre, juce::Point<float> position);

/** The target on the track at an angle: 0 below -140 degrees, else (min (a, 140) + 140) / 280 x 20. */
float targetAtAngle (float angleDeg);

/** What a drag sends for a track target t: min (t, 20) on the 0.1 dB grid (halves away from
    zero), 1 when t is below 1, then at most 20 and at most maxTargetDb. */
float markerTargetDb (float targetDb, float maxTargetDb);

/** Whether a drag whose pointer lies roundedDistance pixels from its press has left the dead zone. */
bool leftMarkerDeadZone (int roundedDistance);

/** A pop-up click: the right button, or any click with the control key held. */
bool isPopupClick (const juce::ModifierKeys& mods);

/** Whether point lies within kMarkerGrabRadius of the handle point: radius from centre on
    theta (viewDb). False for a radius of 0 or less. */
bool onMarkerHandle (juce::Point<float> centre, float radius, float viewDb, juce::Point<float> point);

/** The marker's handle colour: amber, or amber lightened towards white while highlighted (each
    channel c becomes 255 - (255 - c) x 0.7692308). */
juce::Colour markerHandleColour (bool highlighted);

/** The shapes of the target marker about centre with track radius r. */
struct MarkerGeometry
{
    /** On theta (view): from r - 9 to r + 9. */
    juce::Line<float> stem;
    /** The tip at r + 10, then the two base corners w either side of the point at r + 19,
        w = 7.5 highlighted, else 6.5. */
    std::array<juce::Point<float>, 3> triangle;
    /** Only when maxDb < kLimitTickBelowDb: on theta (max) from r - 7 to r + 7. */
    bool hasLimitTick = false;
    juce::Line<float> limitTick;
};

MarkerGeometry markerGeometry (juce::Point<float> centre, float radius, float viewDb, float maxDb, bool highlighted);

/** Which chip is lit and whether AUTO (cell 0) wears its ring: selectedIndex is lit, except with
    AUTO selected and 1 <= autoPick < cellCount, when autoPick is lit and AUTO gets the ring. */
struct ChipLighting
{
    int lit = -1;
    bool autoRing = false;
};

ChipLighting chipLighting (int selectedIndex, int autoPick, int cellCount);

/** The chip an arrow key chooses among count chips: step +1 (right, down) gives
    (max (selected, 0) + 1) mod count, step -1 (left, up) (count + max (selected, 0) - 1) mod
    count. -1 when count < 1. */
int chipForKey (int selectedIndex, int count, int step);

/** The ring around a chip cell (the AUTO ring and the focus ring): the cell inset by half a unit,
    never below 0 in size; its corner radius is half its height. */
juce::Rectangle<float> chipRingBounds (juce::Rectangle<int> cell);

/** The union of the cells; a cell without positive width and height does not widen it. */
juce::Rectangle<int> unionOfCells (const std::vector<juce::Rectangle<int>>& cells);

/** Whether a double-click at position lies on a knob's face: closer than radius - 2 to the
    centre (width / 2, height / 2 in integer halves) of a width x height knob. */
bool onKnobFace (juce::Point<float> position, int width, int height, int radius);
} // namespace vx9ui
