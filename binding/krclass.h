// Declaring a script-visible class. Every engine class that scripts can see
// follows this pattern; nothing else needs to know the class exists.
//
// In the header, after the class (KRObject must be its first or only base:
// the binding reaches an object through the KRObject* at its start):
//
//   class KRTranslateNode : public KRWrapNode {
//    public:
//     float x = 0, y = 0, z = 0;
//   };
//   KR_DECLARE_CLASS(KRTranslateNode);
//
// That declares kr_is_KRTranslateNode(L, index) and
// kr_expect_KRTranslateNode(L, index) (the object, or the Lua error naming
// the class and position); engine code makes objects with
// krLuaPushNew<KRTranslateNode>(L, args...) (binding/krobject.h).
//
// In the source file, at global scope, one line per field or method in
// script order (the order is the constructor's positional order), and then
// one line in its library's class list (binding/krlibrary.h):
//
//   KR_CLASS(KRTranslateNode, "kr.Translate", "kr.Wrap",
//            KR_FIELD(x),
//            KR_FIELD(y),
//            KR_FIELD(z));
//
// The kind comes from the member's type: float or double, int (any integer
// type), bool, std::string, or a KRRef<T> of a declared class T named after
// its field (`KRRef<KRSceneNode> child{"child"};`, binding/krref.h): an object
// field accepting T and its subclasses. A raw pointer to a declared class does
// not compile as a field. A std::string keeps zero bytes. Members must be
// public; anything else goes through accessor functions. Every generated
// setter calls the object's field_written() after the write. Field macros,
// inside KR_CLASS:
//
//   KR_FIELD(member)                  data member, read-write
//   KR_FIELD_RO(member)               data member, read-only
//   KR_ENUM(member, names)            enum (or int) member; names: a KREnumName list
//   KR_PROPERTY(name, getter, setter) member functions: R getter() const, void setter(V)
//   KR_PROPERTY_RO(name, getter)      read-only through a member function
//   KR_OBJECT_PROPERTY(name, setter)  object field written through
//                                     void setter(const KRObjectWrite<T>&),
//                                     which hands the write to its KRRef
//   KR_OBJECT_FIELD_RO(name, T)       read-only object field with no pointer
//                                     behind it: only the environment entry
//                                     under its name, which the class's own
//                                     code writes
//   KR_ENUM_PROPERTY(name, names, getter, setter)
//   KR_METHOD(Name, function)         a lua_CFunction; KR_METHOD(new, f) replaces the constructor
//
// Append .no_ctor_arg() to a field that must not be a positional constructor
// argument. Property getters may also return std::string_view or const char*
// (null reads as nil); string setters get a null view (or null) for values
// that are neither strings nor numbers.
// An object field's KRRef keeps the Lua value in the object's environment
// table, so the engine pointer stays valid while it is set; reads return
// that value. Other objects and Lua values an object needs are kept with a
// KRRef, KRValueRef or KRWeakRef of its own (binding/krref.h).
// A class without fields: KR_CLASS(KRHiddenNode, "kr.Hidden", "kr.Wrap");
#pragma once

#include <array>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "binding/krbarrier.h"
#include "binding/krffi.h"
#include "binding/krref.h"

// The class record behind a declared class; KR_DECLARE_CLASS specialises it.
template <class T>
struct KRClassOf;

// --- value kinds by C++ type ---

template <class T, class = void>
struct KRFieldValue {
  static_assert(sizeof(T) == 0, "no field kind for this member type");
};

template <class T>
struct KRFieldValue<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr KRFieldKind kind = KR_FIELD_FLOAT;
  using Wire = float;
  static Wire out(T v) { return static_cast<float>(v); }
  static T in(Wire v) { return static_cast<T>(v); }
};

template <class T>
struct KRFieldValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr KRFieldKind kind = KR_FIELD_INT;
  using Wire = int;
  static Wire out(T v) { return static_cast<int>(v); }
  static T in(Wire v) { return static_cast<T>(v); }
};

template <class T>
struct KRFieldValue<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr KRFieldKind kind = KR_FIELD_ENUM;
  using Wire = int;
  static Wire out(T v) { return static_cast<int>(v); }
  static T in(Wire v) { return static_cast<T>(v); }
};

template <>
struct KRFieldValue<bool> {
  static constexpr KRFieldKind kind = KR_FIELD_BOOL;
  using Wire = bool;
  static Wire out(bool v) { return v; }
  static bool in(Wire v) { return v; }
};

template <>
struct KRFieldValue<std::string> {
  static constexpr KRFieldKind kind = KR_FIELD_STRING;
  using Wire = std::string_view;
  static Wire out(const std::string& v) { return v; }
  static std::string in(Wire v) { return std::string(v); }
};

template <>
struct KRFieldValue<std::string_view> {
  static constexpr KRFieldKind kind = KR_FIELD_STRING;
  using Wire = std::string_view;
  static Wire out(std::string_view v) { return v; }
  static std::string_view in(Wire v) { return v; }
};

// For names and texts that end at their first zero byte anyway.
template <>
struct KRFieldValue<const char*> {
  static constexpr KRFieldKind kind = KR_FIELD_STRING;
  using Wire = std::string_view;
  static Wire out(const char* v) { return v ? Wire(v) : Wire(); }
  static const char* in(Wire v) { return v.data(); }
};

// An object field is a KRRef<T>, which keeps its target alive itself.
template <class T>
struct KRFieldValue<T*, std::enable_if_t<std::is_base_of_v<KRObject, T>>> {
  static_assert(sizeof(T) == 0,
                "a field that points at a script-visible object must be a KRRef<T> (binding/krref.h): "
                "a raw pointer does not keep its target alive");
};

template <class T>
struct KRFieldValue<KRRef<T>> {
  static constexpr KRFieldKind kind = KR_FIELD_OBJECT;
  static constexpr const char* value_type = KRClassOf<T>::name;
};

template <class T>
struct KRFieldValue<KRObjectWrite<T>> : KRFieldValue<KRRef<T>> {};

template <class V>
constexpr const char* krValueTypeName() {
  if constexpr (V::kind == KR_FIELD_OBJECT) {
    return V::value_type;
  } else {
    return nullptr;
  }
}

// --- accessors generated from members ---

template <auto Member>
struct KRMemberAccess;

template <class C, class T, T C::*Member>
struct KRMemberAccess<Member> {
  using Value = KRFieldValue<T>;
  using Wire = typename Value::Wire;
  static Wire get(KRObject* o) { return Value::out(static_cast<C*>(o)->*Member); }
  static void set(KRObject* o, Wire v) {
    C* object = static_cast<C*>(o);
    object->*Member = Value::in(v);
    object->field_written();
  }
};

template <class F>
struct KRGetterTraits;
template <class C, class R>
struct KRGetterTraits<R (C::*)() const> {
  using Class = C;
  using Value = std::decay_t<R>;
};

template <class F>
struct KRSetterTraits;
template <class C, class A>
struct KRSetterTraits<void (C::*)(A)> {
  using Class = C;
  using Value = std::decay_t<A>;
};

template <auto Getter>
struct KRGetterAccess {
  using Traits = KRGetterTraits<decltype(Getter)>;
  using Value = KRFieldValue<typename Traits::Value>;
  using Wire = typename Value::Wire;
  static Wire get(KRObject* o) { return Value::out((static_cast<typename Traits::Class*>(o)->*Getter)()); }
};

template <auto Setter>
struct KRSetterAccess {
  using Traits = KRSetterTraits<decltype(Setter)>;
  using Value = KRFieldValue<typename Traits::Value>;
  using Wire = typename Value::Wire;
  static void set(KRObject* o, Wire v) {
    auto* object = static_cast<typename Traits::Class*>(o);
    (object->*Setter)(Value::in(v));
    object->field_written();
  }
};

// --- field records ---

constexpr KRFieldDef krFieldRecord(const char* name, KRFieldKind kind, const char* value_type,
                                   KRFieldGetter getter, KRFieldSetter setter,
                                   const KREnumName* enum_values) {
  return {nullptr, name, kind, value_type, getter, setter, enum_values, 0, true};
}

// An object field's reads go to the owner's environment, so it has no getter.
template <auto Member>
struct KRRefMemberAccess;

template <class C, class T, KRRef<T> C::*Member>
struct KRRefMemberAccess<Member> {
  using Value = KRFieldValue<KRRef<T>>;
  static void set(KRObject* o, lua_State* L, int owner, int key, int value, void* target) {
    C* object = static_cast<C*>(o);
    (object->*Member).set(KRObjectWrite<T>{L, owner, key, value, static_cast<T*>(target)});
    object->field_written();
  }
};

template <class T>
struct KRIsRef : std::false_type {};
template <class T>
struct KRIsRef<KRRef<T>> : std::true_type {};

template <class C, class T>
constexpr bool krIsRefMember(T C::*) {
  return KRIsRef<T>::value;
}

template <auto Member>
constexpr KRFieldDef krMemberField(const char* name, bool writable) {
  if constexpr (krIsRefMember(Member)) {
    using A = KRRefMemberAccess<Member>;
    return krFieldRecord(name, KR_FIELD_OBJECT, A::Value::value_type, nullptr,
                         writable ? KRFieldSetter(&A::set) : KRFieldSetter(nullptr), nullptr);
  } else {
    using A = KRMemberAccess<Member>;
    static_assert(A::Value::kind != KR_FIELD_ENUM, "enum members are declared with KR_ENUM and their names");
    return krFieldRecord(name, A::Value::kind, krValueTypeName<typename A::Value>(), &A::get,
                         writable ? KRFieldSetter(&A::set) : KRFieldSetter(nullptr), nullptr);
  }
}

template <auto Member>
constexpr KRFieldDef krEnumMemberField(const char* name, const KREnumName* values) {
  using A = KRMemberAccess<Member>;
  static_assert(std::is_same_v<typename A::Wire, int>, "an enum field needs an enum or integer member");
  return krFieldRecord(name, KR_FIELD_ENUM, nullptr, &A::get, &A::set, values);
}

template <auto Getter>
constexpr KRFieldDef krGetterField(const char* name) {
  using G = KRGetterAccess<Getter>;
  static_assert(G::Value::kind != KR_FIELD_ENUM, "enum properties are declared with KR_ENUM_PROPERTY");
  return krFieldRecord(name, G::Value::kind, krValueTypeName<typename G::Value>(), &G::get, nullptr,
                       nullptr);
}

template <auto Getter, auto Setter>
constexpr KRFieldDef krPropertyField(const char* name) {
  using S = KRSetterAccess<Setter>;
  static_assert(std::is_same_v<typename KRGetterAccess<Getter>::Wire, typename S::Wire>,
                "a property's getter and setter must carry the same kind");
  KRFieldDef def = krGetterField<Getter>(name);
  def.setter = &S::set;
  return def;
}

template <auto Setter>
struct KRObjectSetterAccess;

template <class C, class T, void (C::*Setter)(const KRObjectWrite<T>&)>
struct KRObjectSetterAccess<Setter> {
  static void set(KRObject* o, lua_State* L, int owner, int key, int value, void* target) {
    C* object = static_cast<C*>(o);
    (object->*Setter)(KRObjectWrite<T>{L, owner, key, value, static_cast<T*>(target)});
    object->field_written();
  }
};

template <auto Setter>
constexpr KRFieldDef krObjectPropertyField(const char* name) {
  using Value = KRFieldValue<std::decay_t<typename KRSetterTraits<decltype(Setter)>::Value>>;
  return krFieldRecord(name, KR_FIELD_OBJECT, Value::value_type, nullptr, &KRObjectSetterAccess<Setter>::set,
                       nullptr);
}

template <auto Getter, auto Setter>
constexpr KRFieldDef krEnumPropertyField(const char* name, const KREnumName* values) {
  using G = KRGetterAccess<Getter>;
  using S = KRSetterAccess<Setter>;
  static_assert(std::is_same_v<typename G::Wire, int> && std::is_same_v<typename S::Wire, int>,
                "an enum property needs enum or integer accessors");
  return krFieldRecord(name, KR_FIELD_ENUM, nullptr, &G::get, &S::set, values);
}

// The method runs inside the exception barrier of binding/krbarrier.h.
template <lua_CFunction Method>
constexpr KRFieldDef krMethodField(const char* name) {
  return krFieldRecord(name, KR_FIELD_METHOD, nullptr, &krLuaBarrier<Method>, nullptr, nullptr);
}

// Stamps the owner and the declaration order on a class's records.
template <class... Defs>
constexpr std::array<KRFieldDef, sizeof...(Defs)> krFieldList(const char* owner, Defs... defs) {
  std::array<KRFieldDef, sizeof...(Defs)> list{defs...};
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].owner = owner;
    list[i].order = static_cast<int>(i);
  }
  return list;
}

template <class C>
void krConstructInPlace(void* memory) {
  new (memory) C();
}

#define KR_FIELD(member) krMemberField<&Self::member>(#member, true)
#define KR_FIELD_RO(member) krMemberField<&Self::member>(#member, false)
#define KR_ENUM(member, values) krEnumMemberField<&Self::member>(#member, values)
#define KR_PROPERTY(name, getter, setter) krPropertyField<&Self::getter, &Self::setter>(#name)
#define KR_PROPERTY_RO(name, getter) krGetterField<&Self::getter>(#name)
#define KR_OBJECT_PROPERTY(name, setter) krObjectPropertyField<&Self::setter>(#name)
#define KR_OBJECT_FIELD_RO(field, T) \
  krFieldRecord(#field, KR_FIELD_OBJECT, KRClassOf<T>::name, nullptr, nullptr, nullptr)
#define KR_ENUM_PROPERTY(name, values, getter, setter) \
  krEnumPropertyField<&Self::getter, &Self::setter>(#name, values)
#define KR_METHOD(name, function) krMethodField<function>(#name)

#define KR_DECLARE_CLASS(C)                                                    \
  extern const KRTypeDef kr_type_##C;                                          \
  template <>                                                                  \
  struct KRClassOf<C> {                                                        \
    static constexpr const char* name = #C;                                    \
    static const KRTypeDef* type() { return &kr_type_##C; }                    \
  };                                                                           \
  inline bool kr_is_##C(lua_State* L, int index) {                             \
    return krLuaIsInstance(L, index, &kr_type_##C);                            \
  }                                                                            \
  inline C* kr_expect_##C(lua_State* L, int index) {                           \
    return static_cast<C*>(krLuaExpectInstance(L, index, &kr_type_##C));       \
  }

#define KR_CLASS(C, script_name, parent_script_name, ...)                      \
  static_assert(std::is_base_of_v<KRObject, C>, #C " must derive from KRObject"); \
  extern const KRTypeDef kr_type_##C = {#C, script_name, parent_script_name,   \
                                        static_cast<int>(sizeof(C)),           \
                                        krConstructInPlace<C>};                \
  namespace {                                                                  \
  struct kr_fields_##C {                                                       \
    using Self = C;                                                            \
    static constexpr auto records = krFieldList(#C, ##__VA_ARGS__);            \
  };                                                                           \
  }                                                                            \
  extern const KRClassDef kr_class_##C = {&kr_type_##C, kr_fields_##C::records.data(), \
                                          kr_fields_##C::records.size()};      \
  static_assert(true, "")
