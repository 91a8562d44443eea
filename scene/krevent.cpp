// The event class and the script names of its codes and keys.
#include "scene/krevent.h"

#include <iterator>

// Pairs the numbers of event codes and keys with the strings scripts use, binds the fields of an
// event to a script class through those pairs, and gives script handlers their own copy of an
// event.
const KREnumName kr_event_code_names[] = {
    {"touch_down", KR_EVENT_TOUCH_DOWN}, {"touch_up", KR_EVENT_TOUCH_UP},
    {"touch_move", KR_EVENT_TOUCH_MOVE}, {"mouse_down", KR_EVENT_MOUSE_DOWN},
    {"mouse_up", KR_EVENT_MOUSE_UP},     {"mouse_move", KR_EVENT_MOUSE_MOVE},
    {"key_down", KR_EVENT_KEY_DOWN},     {"key_up", KR_EVENT_KEY_UP},
    {"mouse_wheel", KR_EVENT_MOUSE_WHEEL},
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
    {nullptr, 0},
};
// The 59 entries are the 58 codes from 0 to 57 and the null entry that ends the table. Only the
// number is checked, so the pairing of name and code has to be kept right by hand.
static_assert(std::size(kr_key_names) == 59, "every key has a script name");

// Scripts reach the member code under the name "event", by way of get_code and set_code. The
// previous position, the node and the handler are not bound here.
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
         KR_FIELD(wheel_y).no_ctor_arg());

// Built in memory that Lua owns, so a script may keep or change its event without altering the one
// being dispatched.
void krLuaPushEvent(lua_State* L, const KREvent& event) { new (kr_alloc_KREvent(L)) KREvent(event); }
