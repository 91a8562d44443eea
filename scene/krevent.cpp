// The event class and the script names of its codes and keys.
#include "scene/krevent.h"

#include <iterator>

// Each row names a complete code, device bits and action bit together: "mouse_down" is 0x501, made
// of 0x400, 0x100 and 0x001. Codes that hit has widened with the enter or exit bit, such as 0x514,
// have no row of their own. The header declares the array without a size, so the null name is what
// tells a reader where to stop.
const KREnumName kr_event_code_names[] = {
    {"touch_down", KR_EVENT_TOUCH_DOWN}, {"touch_up", KR_EVENT_TOUCH_UP},
    {"touch_move", KR_EVENT_TOUCH_MOVE}, {"mouse_down", KR_EVENT_MOUSE_DOWN},
    {"mouse_up", KR_EVENT_MOUSE_UP},     {"mouse_move", KR_EVENT_MOUSE_MOVE},
    {"key_down", KR_EVENT_KEY_DOWN},     {"key_up", KR_EVENT_KEY_UP},
    {"mouse_wheel", KR_EVENT_MOUSE_WHEEL},
    {"resize", KR_EVENT_RESIZE},         {"focus", KR_EVENT_FOCUS},
    {"text_input", KR_EVENT_TEXT_INPUT},
    {nullptr, 0},
};

// Script order: as the codes, except that "[" comes before "]".
const KREnumName kr_key_names[] = {
    {"unknown", KR_KEY_UNKNOWN},
    {"0", 1}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"5", 6}, {"6", 7}, {"7", 8}, {"8", 9}, {"9", 10},
    {"A", 11}, {"B", 12}, {"C", 13}, {"D", 14}, {"E", 15}, {"F", 16}, {"G", 17}, {"H", 18}, {"I", 19},
    {"J", 20}, {"K", 21}, {"L", 22}, {"M", 23}, {"N", 24}, {"O", 25}, {"P", 26}, {"Q", 27}, {"R", 28},
    {"S", 29}, {"T", 30}, {"U", 31}, {"V", 32}, {"W", 33}, {"X", 34}, {"Y", 35}, {"Z", 36},
    {"space", KR_KEY_SPACE}, {"tab", KR_KEY_TAB}, {"enter", KR_KEY_ENTER},
    {"up", KR_KEY_UP}, {"down", KR_KEY_DOWN}, {"left", KR_KEY_LEFT}, {"right", KR_KEY_RIGHT},
    {"[", KR_KEY_LEFT_BRACKET}, {"]", KR_KEY_RIGHT_BRACKET}, {"\\", KR_KEY_BACKSLASH},
    {";", KR_KEY_SEMICOLON}, {"'", KR_KEY_APOSTROPHE}, {",", KR_KEY_COMMA}, {".", KR_KEY_PERIOD},
    {"/", KR_KEY_SLASH}, {"+", KR_KEY_PLUS}, {"-", KR_KEY_MINUS}, {"`", KR_KEY_GRAVE},
    {"del", KR_KEY_DEL}, {"esc", KR_KEY_ESC}, {"back", KR_KEY_BACK},
    {"shift", KR_KEY_SHIFT}, {"ctrl", KR_KEY_CTRL}, {"alt", KR_KEY_ALT}, {"super", KR_KEY_SUPER},
    {"capslock", KR_KEY_CAPSLOCK}, {"home", KR_KEY_HOME}, {"end", KR_KEY_END},
    {"pageup", KR_KEY_PAGEUP}, {"pagedown", KR_KEY_PAGEDOWN}, {"insert", KR_KEY_INSERT},
    {"f1", KR_KEY_F1}, {"f2", KR_KEY_F1 + 1}, {"f3", KR_KEY_F1 + 2}, {"f4", KR_KEY_F1 + 3},
    {"f5", KR_KEY_F1 + 4}, {"f6", KR_KEY_F1 + 5}, {"f7", KR_KEY_F1 + 6}, {"f8", KR_KEY_F1 + 7},
    {"f9", KR_KEY_F1 + 8}, {"f10", KR_KEY_F1 + 9}, {"f11", KR_KEY_F1 + 10}, {"f12", KR_KEY_F1 + 11},
    {"f13", KR_KEY_F1 + 12}, {"f14", KR_KEY_F1 + 13}, {"f15", KR_KEY_F1 + 14}, {"f16", KR_KEY_F1 + 15},
    {"f17", KR_KEY_F1 + 16}, {"f18", KR_KEY_F1 + 17}, {"f19", KR_KEY_F1 + 18}, {"f20", KR_KEY_F1 + 19},
    {"f21", KR_KEY_F1 + 20}, {"f22", KR_KEY_F1 + 21}, {"f23", KR_KEY_F1 + 22}, {"f24", KR_KEY_F1 + 23},
    {"kp0", KR_KEY_KP0}, {"kp1", KR_KEY_KP0 + 1}, {"kp2", KR_KEY_KP0 + 2}, {"kp3", KR_KEY_KP0 + 3},
    {"kp4", KR_KEY_KP0 + 4}, {"kp5", KR_KEY_KP0 + 5}, {"kp6", KR_KEY_KP0 + 6}, {"kp7", KR_KEY_KP0 + 7},
    {"kp8", KR_KEY_KP0 + 8}, {"kp9", KR_KEY_KP0 + 9},
    {"kp.", KR_KEY_KP_DECIMAL}, {"kp/", KR_KEY_KP_DIVIDE}, {"kp*", KR_KEY_KP_MULTIPLY},
    {"kp-", KR_KEY_KP_SUBTRACT}, {"kp+", KR_KEY_KP_ADD}, {"kpenter", KR_KEY_KP_ENTER},
    {"kp=", KR_KEY_KP_EQUAL},
    {nullptr, 0},
};
// The extra one is the closing null row: 109 key codes, counting "unknown", make 110 rows. Only
// the count is compared, so a new KRKey value needs a row with its own code. A row's position is
// not always its code: "[" sits at position 44 but has code 45, so look keys up by value.
static_assert(std::size(kr_key_names) == KR_KEY_COUNT + 1, "every key has a script name");

// KR_SIDE_NONE, the default of the field, has no row here.
const KREnumName kr_key_side_names[] = {
    {"left", KR_SIDE_LEFT},
    {"right", KR_SIDE_RIGHT},
    {nullptr, 0},
};

// The order of the rows up to "event" is the order of the constructor's arguments, so moving one
// changes what existing scripts pass. "event" goes through get_code and set_code, as the member
// behind it is called code. The previous position, node, handler and relay depth are not listed
// and so are no script fields.
KR_CLASS(KREvent, "kr.Event", "kr.Object",
         KR_FIELD(x),
         KR_FIELD(y),
         KR_FIELD(orig_x),
         KR_FIELD(orig_y),
         KR_FIELD(button),
         KR_FIELD(touch),
         KR_ENUM(key, kr_key_names),
         KR_ENUM_PROPERTY(event, kr_event_code_names, get_code, set_code),
         // After "event", and not taken by the constructor, which keeps its
         // eight arguments.
         KR_FIELD(wheel_x).no_ctor_arg(),
         KR_FIELD(wheel_y).no_ctor_arg(),
         KR_ENUM(side, kr_key_side_names).no_ctor_arg(),
         KR_FIELD(text).no_ctor_arg(),
         KR_FIELD(focused).no_ctor_arg(),
         KR_FIELD(width).no_ctor_arg(),
         KR_FIELD(height).no_ctor_arg(),
         KR_FIELD(left).no_ctor_arg(),
         KR_FIELD(bottom).no_ctor_arg(),
         KR_FIELD(right).no_ctor_arg(),
         KR_FIELD(top).no_ctor_arg());

// The script object is built from the event, so a script that changes its fields leaves the
// caller's event as it was.
void krLuaPushEvent(lua_State* L, const KREvent& event) { krLuaPushNew<KREvent>(L, event); }
