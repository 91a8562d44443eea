/*
 * Puts the engine together from its libraries and fills the kr table of a Lua state. krOpenEngine
 * lets the libraries enter their classes, functions and resets in a new registry, with the
 * application's own library last. krLuaOpenEngine takes such a registry, sets up the classes, then
 * looks up a fixed position for each function name and hands the sorted list to kr. That list is
 * shared by the whole process and is what krLuaFunctionTable returns, so it is filled only after a
 * state has been opened.
 */
#include "runtime/krlibraries.h"

#include <cstring>

#include "audio/kraudiolib.h"
#include "base/krutil.h"
#include "binding/krbindinglib.h"
#include "gfx/krgfxlib.h"
#include "nodes/krnodeslib.h"
#include "persist/krpersistlib.h"
#include "physics/krphysicslib.h"
#include "runtime/krlualibs.h"
#include "runtime/krruntimelib.h"
#include "scene/krscenelib.h"
#include "services/krserviceslib.h"

namespace {

// Lowest layer first, so that a class's parent is listed before it.
const KROpenFunction kLibraries[] = {
    krOpenBinding, krOpenGfx, krOpenScene, krOpenPhysics, krOpenNodes,
    krOpenAudio,   krOpenPersist, krOpenServices, krOpenRuntime,
};

// Ties a kr function name to its position. A name should appear once, since place_of returns the
// first match.
struct Place {
  int position;
  const char* name;
};

// 1..85 are the documented table; engine additions use 100 and up.
const Place kPlaces[] = {
    {1, "SetStartScript"},
    {2, "Secret"},
    {3, "SetViewPort"},
    {4, "SetDesignScreenSize"},
    {5, "SetRefreshParams"},
    {6, "SetLetterBox"},
    {7, "SetOrientation"},
    {8, "SetFullScreen"},
    {9, "IsFullScreen"},
    {10, "SetShowMouseCursor"},
    {11, "Quit"},
    {12, "PushTint"},
    {13, "PopTint"},
    {14, "PushMatrix"},
    {15, "PopMatrix"},
    {16, "DrawUnitSquare"},
    {17, "DrawUnitCircle"},
    {18, "DrawRect"},
    {19, "DrawEllipse"},
    {20, "DrawSceneNode"},
    {21, "InsertLayerFront"},
    {22, "InsertLayerBack"},
    {23, "InsertLayerAbove"},
    {24, "InsertLayerBelow"},
    {25, "RemoveFromLayer"},
    {26, "LayerSize"},
    {27, "AddEventHandler"},
    {28, "AddMouseHandler"},
    {29, "AddMouseDownHandler"},
    {30, "AddMouseUpHandler"},
    {31, "AddMouseMoveHandler"},
    {32, "AddMouseEnterHandler"},
    {33, "AddMouseExitHandler"},
    {34, "AddTouchHandler"},
    {35, "AddTouchDownHandler"},
    {36, "AddTouchUpHandler"},
    {37, "AddTouchMoveHandler"},
    {38, "AddTouchEnterHandler"},
    {39, "AddTouchExitHandler"},
    {40, "AddPointerHandler"},
    {41, "AddPointerDownHandler"},
    {42, "AddPointerUpHandler"},
    {43, "AddPointerMoveHandler"},
    {44, "AddPointerEnterHandler"},
    {45, "AddPointerExitHandler"},
    {46, "AddKeyHandler"},
    {47, "AddKeyUpHandler"},
    {48, "AddKeyDownHandler"},
    {49, "PropagateEvent"},
    {50, "MakeSceneNodeExclusive"},
    {51, "LoadImages"},
    {52, "Vector"},
    {53, "GenerateVectorColumn"},
    {54, "FillVectorColumnsWithImageQuads"},
    {55, "LoadModels"},
    {56, "AddTween"},
    {57, "AddAction"},
    {58, "ExecuteActions"},
    {59, "LoadSamples"},
    {60, "PlaySampleOnce"},
    {61, "PlayTrack"},
    {62, "PauseTrack"},
    {63, "StopTrack"},
    {64, "RewindTrack"},
    {65, "QueueSampleInTrack"},
    {66, "SetTrackLoop"},
    {67, "TrackQueueSize"},
    {68, "TrackNumPlayed"},
    {69, "TrackNumPending"},
    {70, "TrackDequeuePlayed"},
    {71, "SampleNumDataPoints"},
    {72, "SampleFrequency"},
    {73, "SampleLength"},
    {74, "SaveState"},
    {75, "RestoreState"},
    {76, "GameCenterAvailable"},
    {77, "SubmitScore"},
    {78, "SubmitAchievement"},
    {79, "ShowLeaderboard"},
    {80, "OpenURL"},
    {81, "SetAppShortName"},
    {82, "SampleAccelerometer"},
    {83, "ReadGamePadState"},
    {84, "FromJSON"},
    {85, "ToJSON"},
    {100, "NextRandomInt"},
    {101, "NextRandomNumber"},
    {102, "NextRandomBool"},
    {120, "HitFilter"},
    {130, "CancelTween"},
    {131, "RemoveTweens"},
    {132, "AddMouseWheelHandler"},
    {133, "IsKeyDown"},
    {134, "SetWindowTitle"},
    {135, "GetFPS"},
    {136, "DefaultFont"},
    {140, "SetWindowResizable"},
    {141, "GetWindowSize"},
    {142, "GetDesktopSize"},
    {143, "HasFocus"},
    {144, "GetMousePosition"},
    {145, "IsMouseDown"},
    {146, "AddTextInputHandler"},
    {160, "LoadFont"},
    {170, "ReadFile"},
    {171, "WriteSaveFile"},
    {172, "ReadSaveFile"},
    {173, "ListSaveFiles"},
    {174, "RemoveSaveFile"},
    {175, "SaveScreenshot"},
    {176, "GetStats"},
    {300, "DrawLine"},
    {301, "DrawPolyline"},
    {302, "DrawPolygonOutline"},
    {303, "DrawPolygon"},
    {304, "DrawRectOutline"},
    {305, "DrawEllipseOutline"},
    {306, "DrawCircle"},
    {307, "DrawCircleOutline"},
    {308, "DrawArc"},
    {309, "DrawPie"},
    {310, "DrawPoints"},
    {311, "SetMasterVolume"},
    {312, "GetMasterVolume"},
    {313, "ClearLayer"},
    {314, "LayerNodes"},
    {315, "PushShader"},
    {316, "PopShader"},
};

// Set before any state opens, possibly from a static initialiser of the
// program: a constant, so that it is in place before any of those run.
// Per process: the program's.
KROpenFunction application_library = nullptr;

std::vector<KRFunctionDef>& function_table() {
  // Per process: rebuilt by every set-up from the same lists.
  static std::vector<KRFunctionDef> table;
  // Created on the first call, so use does not depend on the order in which static objects of
  // different files are built.
  return table;
}

// Searches the list from the start, once for each registered function. A function that a library
// registers without a row in kPlaces ends the program here, so the row has to be added together
// with the function. krAbort must not return, as there is no position to give back.
int place_of(const char* name) {
  for (const Place& place : kPlaces) {
    if (strcmp(place.name, name) == 0) return place.position;
  }
  krLog("kr function %s has no place in the kr table (runtime/krlibraries.cpp)", name);
  krAbort();
}

}  // namespace

// Stores just the pointer, which the next krOpenEngine reads. A later call replaces the earlier
// library, and null takes it out again.
void krLuaSetApplicationLibrary(KROpenFunction open) { application_library = open; }

// Opens the libraries afresh on each call and returns the registry by value. krResetRunState calls
// it as well, so an open function has to stand being run several times in one process.
KRRegistry krOpenEngine() {
  KRRegistry registry;
  for (KROpenFunction open : kLibraries) open(&registry);
  if (application_library) application_library(&registry);
  return registry;
}

void krResetRunState() {
  // Built just to learn the resets, so no Lua state is needed; they run in the order in which the
  // registry lists them.
  const KRRegistry registry = krOpenEngine();
  for (KRRunStateReset reset : registry.run_state_resets()) reset();
}

void krLuaOpenEngine(lua_State* L, const KRRegistry& registry) {
  krLuaInitFFI(L, registry.classes());
  krLuaOpenLibraries(L);
  std::vector<KRFunctionDef>& table = function_table();
  // The table outlives the Lua state, so without this a second set-up would list the functions
  // twice.
  table.clear();
  for (const KRNamedFunction& function : registry.functions()) {
    // Libraries register names without positions; the position is added here, which also catches a
    // name that has none.
    table.push_back({place_of(function.name), function.name, function.function});
  }
  // The functions arrive library by library, so they are put in order of position before use:
  // PushTint at 12 goes ahead of LoadImages at 51, whichever was registered first.
  krSortFunctionDefs(table.data(), static_cast<int>(table.size()));
  lua_getglobal(L, "kr");
  // Expects the kr table on top of the stack, where the line above put it.
  krLuaSetFunctions(L, table);
  lua_pop(L, 1);
}

// Refers to the live table, so the next krLuaOpenEngine changes what a caller holding the
// reference sees; copy it to keep it.
const std::vector<KRFunctionDef>& krLuaFunctionTable() { return function_table(); }
