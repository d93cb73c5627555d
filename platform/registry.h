#pragma once
// The kinds of components and configuration assets that content files may
// name, with their authored fields and injection points.
//
// Each class describes itself in one small table next to it:
//
//   static void Describe(Platform::ClassBuilder<LevelController>& c) {
//       c.Base<InjectedMono>();
//       c.Field<&LevelController::toothPaste>("toothPaste");
//   }
//
// and is registered once at start-up with Platform::Register<LevelController>().
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/type_name.h"

namespace Platform {

// A data-only asset loaded with a scene or by name; shared by everything that
// points to it and alive for the whole run.
class Asset {
public:
    virtual ~Asset() = default;
    const std::string& Path() const { return _path; }
    const ClassInfo* Class() const { return _class; }

private:
    friend class Engine::World;
    friend struct AssetAccess;
    std::string _path;
    const ClassInfo* _class = nullptr;
};

// Names of an enumeration's values, for content files. Specialise per enum:
//   template <> struct EnumNames<LevelSystem> { static constexpr std::pair<const char*, int> values[] = {...}; };
template <class E>
struct EnumNames;

enum class FieldKind : std::uint8_t {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Color,
    Enum,
    ComponentRef,
    ObjectRef,
    AssetRef,
    Array,
    Callback,
    Record
};

// A public operation of a component kind that scene files may bind to a
// button press or a callback list by name ("StartMenu::OnClick").
struct ActionInfo {
    std::string name;
    std::type_index owner{typeid(void)};
    bool (*accepts)(Component*) = nullptr;
    void (*invoke)(Component*) = nullptr;
};

// One authored binding: an operation and the component it runs on. Invoking
// a binding whose component is gone throws MissingReferenceError.
class Callback {
public:
    Callback() = default;
    Callback(Component* target, const ActionInfo* action) : _target(target), _action(action) {}
    void Invoke() const {
        Component* t = _target.Get();
        if (!t || !_action) throw MissingReferenceError(_action ? _action->name : "callback", !_target.IsEmpty());
        _action->invoke(t);
    }
    Component* Target() const { return _target.Get(); }
    const ActionInfo* Action() const { return _action; }

private:
    Ref<Component> _target;
    const ActionInfo* _action = nullptr;
};

struct TypeDesc {
    FieldKind kind;
    const char* name;  // for error lines: "float", "reference to ParticleSystem"
    // References: whether a target fits, and storing it.
    bool (*acceptsComponent)(Component*) = nullptr;
    void (*assignComponent)(void* field, Component*) = nullptr;
    void (*assignObject)(void* field, GameObject*) = nullptr;
    bool (*acceptsAsset)(Asset*) = nullptr;
    void (*assignAsset)(void* field, Asset*) = nullptr;
    void (*setFieldName)(void* field, const char*, const Object* owner) = nullptr;
    // Enumerations.
    const std::pair<const char*, int>* enumValues = nullptr;
    std::size_t enumCount = 0;
    // Stores a value; the enumeration's own size may be smaller than an int.
    void (*assignEnum)(void* field, int value) = nullptr;
    // Callbacks: binds an action to the component it runs on.
    void (*assignCallback)(void* field, Component* target, const ActionInfo* action) = nullptr;
    // Records: a plain struct with its own Describe table, written in
    // content as an object of its fields.
    const ClassInfo* record = nullptr;
    // Arrays (std::vector of any other kind).
    const TypeDesc* element = nullptr;
    void (*resize)(void* field, std::size_t n) = nullptr;
    std::size_t (*size)(void* field) = nullptr;
    void* (*at)(void* field, std::size_t i) = nullptr;
};

// Every number that content gives (a number field, each number of a vector,
// a position, a rotation, a scale) lies within plus or minus this, unless
// its field says otherwise: far beyond any authored value, and small enough
// that no product of two such values overflows a cast to a 64-bit integer.
inline constexpr double kContentNumberLimit = 1e6;

struct FieldInfo {
    const char* name;
    const TypeDesc* type;
    // The field's address inside an object of the owning class, given the
    // object as Component* or Asset* (whichever the class derives from).
    void* (*address)(void* object);
    // What content may store here, checked as it loads. Numbers (also each
    // number of a vector or of a list): within [minimum, maximum]. Integers
    // keep their whole 32-bit range unless the field states one (ranged).
    double minimum = -kContentNumberLimit;
    double maximum = kContentNumberLimit;
    bool ranged = false;
    // A text field (or list of texts) with choices takes one of them.
    const char* const* choices = nullptr;
    std::size_t choiceCount = 0;
    // A reference the code cannot do without: content must set it.
    bool required = false;
};

// Returned by ClassBuilder::Field to state a field's limits:
//   c.Field<&ParticleSystem::emissionRate>("emissionRate").Range(0, 1000);
//   c.Field<&Material::shader>("shader").OneOf(kShaderNames);
//   c.Field<&LevelController::toothPaste>("toothPaste").Required();
class FieldOptions {
public:
    FieldOptions(std::vector<FieldInfo>& fields, std::size_t index) : _fields(fields), _index(index) {}
    FieldOptions& Range(double minimum, double maximum) {
        _fields[_index].minimum = minimum;
        _fields[_index].maximum = maximum;
        _fields[_index].ranged = true;
        return *this;
    }
    template <std::size_t N>
    FieldOptions& OneOf(const char* const (&names)[N]) {
        _fields[_index].choices = names;
        _fields[_index].choiceCount = N;
        return *this;
    }
    FieldOptions& Required() {
        _fields[_index].required = true;
        return *this;
    }

private:
    std::vector<FieldInfo>& _fields;
    std::size_t _index;
};

// An injection point: a reference field plus its markers.
struct PointInfo {
    const char* name;
    std::vector<std::type_index> markers;
    std::type_index declared;
    const char* declaredName;
    // Stores an object whose exact class is the declared type (given as its
    // most-derived address).
    void (*assignExact)(void* field, void* mostDerived);
    // Stores the first component of the declared kind (or derived) found on an
    // object, or on it and its descendants including inactive ones; empty
    // when there is none.
    void (*assignFromObject)(void* field, GameObject& object);
    void (*assignFromChildren)(void* field, GameObject& object);
    void* (*address)(void* object);
    void (*setFieldName)(void* field, const char*, const Object* owner);

    template <class M>
    bool Has() const {
        for (const auto& m : markers)
            if (m == std::type_index(typeid(M))) return true;
        return false;
    }
};

struct ClassInfo {
    std::string name;
    std::type_index type{typeid(void)};
    const ClassInfo* base = nullptr;
    bool isAsset = false;
    std::vector<FieldInfo> fields;
    std::vector<PointInfo> points;
    // Whether the class (or a base below Component) overrides the per-frame
    // hooks; the frame loop calls only those that do.
    bool hasUpdate = true;
    bool hasLateUpdate = true;
    std::unique_ptr<Component> (*createComponent)() = nullptr;
    std::unique_ptr<Asset> (*createAsset)() = nullptr;
    // Component kinds: whether a component is one of this class, by the
    // language's cast (what the kind chain must agree with).
    bool (*isInstance)(const Component*) = nullptr;
    // Component kinds: the chain of registered bases, for queries by kind
    // (platform/scene.h). nullptr for a kind nested too deep for a chain.
    const KindChain* Kind() const { return kindLinked ? &kind : nullptr; }
    KindChain kind;
    bool kindLinked = false;

    // A field of this class or a base, or nullptr.
    const FieldInfo* FindField(std::string_view fieldName) const;
    bool DerivesFrom(const ClassInfo* other) const;
};

template <class C>
class ClassBuilder;
template <class C>
const ClassInfo& Register(std::string_view name);

namespace detail {

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};

template <class T>
constexpr const char* KindLabel();

template <class F>
const TypeDesc& DescOf() {
    if constexpr (std::is_same_v<F, bool>) {
        static const TypeDesc d{FieldKind::Bool, "bool"};
        return d;
    } else if constexpr (std::is_enum_v<F>) {
        static const TypeDesc d = [] {
            TypeDesc t{FieldKind::Enum, "enumeration"};
            t.enumValues = EnumNames<F>::values;
            t.enumCount = std::size(EnumNames<F>::values);
            t.assignEnum = [](void* f, int v) { *static_cast<F*>(f) = static_cast<F>(v); };
            return t;
        }();
        return d;
    } else if constexpr (std::is_same_v<F, std::int32_t>) {
        static const TypeDesc d{FieldKind::Int, "integer"};
        return d;
    } else if constexpr (std::is_same_v<F, float>) {
        static const TypeDesc d{FieldKind::Float, "number"};
        return d;
    } else if constexpr (std::is_same_v<F, Callback>) {
        static const TypeDesc d = [] {
            TypeDesc t{FieldKind::Callback, "callback"};
            t.assignCallback = [](void* f, Component* c, const ActionInfo* a) { *static_cast<F*>(f) = Callback(c, a); };
            return t;
        }();
        return d;
    } else if constexpr (std::is_same_v<F, std::string>) {
        static const TypeDesc d{FieldKind::String, "text"};
        return d;
    } else if constexpr (std::is_same_v<F, Vector2>) {
        static const TypeDesc d{FieldKind::Vector2, "2-vector"};
        return d;
    } else if constexpr (std::is_same_v<F, Vector3>) {
        static const TypeDesc d{FieldKind::Vector3, "3-vector"};
        return d;
    } else if constexpr (std::is_same_v<F, Color>) {
        static const TypeDesc d{FieldKind::Color, "colour"};
        return d;
    } else if constexpr (IsVector<F>::value) {
        using E = typename IsVector<F>::Element;
        static const TypeDesc d = [] {
            TypeDesc t{FieldKind::Array, "array"};
            t.element = &DescOf<E>();
            t.resize = [](void* f, std::size_t n) { static_cast<F*>(f)->resize(n); };
            t.size = [](void* f) { return static_cast<F*>(f)->size(); };
            t.at = [](void* f, std::size_t i) -> void* { return &(*static_cast<F*>(f))[i]; };
            return t;
        }();
        return d;
    } else if constexpr (IsRef<F>::value) {
        using T = typename IsRef<F>::Target;
        static const TypeDesc d = [] {
            TypeDesc t{FieldKind::ComponentRef, KindLabel<T>()};
            t.setFieldName = [](void* f, const char* n, const Object* o) { static_cast<F*>(f)->SetFieldName(n, o); };
            if constexpr (std::is_same_v<T, GameObject>) {
                t.kind = FieldKind::ObjectRef;
                t.assignObject = [](void* f, GameObject* o) { static_cast<F*>(f)->Reset(o); };
            } else if constexpr (std::is_base_of_v<Component, T>) {
                t.acceptsComponent = [](Component* c) { return dynamic_cast<T*>(c) != nullptr; };
                t.assignComponent = [](void* f, Component* c) { static_cast<F*>(f)->Reset(dynamic_cast<T*>(c)); };
            } else if constexpr (std::is_base_of_v<Asset, T>) {
                t.kind = FieldKind::AssetRef;
                t.acceptsAsset = [](Asset* a) { return dynamic_cast<T*>(a) != nullptr; };
                t.assignAsset = [](void* f, Asset* a) { static_cast<F*>(f)->Reset(dynamic_cast<T*>(a)); };
            }
            return t;
        }();
        return d;
    } else if constexpr (requires(ClassBuilder<F> & b) { F::Describe(b); }) {
        static const TypeDesc d = [] {
            TypeDesc t{FieldKind::Record, "record"};
            t.record = &Register<F>(F::kRecordName);
            return t;
        }();
        return d;
    } else {
        static_assert(sizeof(F) == 0, "this field type cannot be authored in content files");
    }
}

inline constexpr std::string_view kReferenceTo = "reference to ";

template <class T>
constexpr const char* KindLabel() {
    return PrefixedTypeName<T, kReferenceTo>();
}

}  // namespace detail

namespace detail {

// What Field, Point and Register do that does not depend on the class: out
// of line, so each authored field costs a call rather than its own copy of
// the table's growth (there are some 250 registered kinds and fields).
FieldOptions AddField(ClassInfo& info, const char* name, const TypeDesc& type, void* (*address)(void*));

// How an injection point stores into its field; one table per field type.
struct PointOps {
    void (*assignExact)(void* field, void* mostDerived);
    void (*assignFromObject)(void* field, GameObject& object);
    void (*assignFromChildren)(void* field, GameObject& object);
    void (*setFieldName)(void* field, const char*, const Object* owner);
};

template <class F>
inline constexpr PointOps kPointOps = [] {
    using T = typename IsRef<F>::Target;
    PointOps ops{[](void* f, void* obj) { static_cast<F*>(f)->Reset(static_cast<T*>(obj)); }, nullptr, nullptr,
                 [](void* f, const char* n, const Object* o) { static_cast<F*>(f)->SetFieldName(n, o); }};
    if constexpr (std::is_base_of_v<Component, T>) {
        ops.assignFromObject = [](void* f, GameObject& o) { static_cast<F*>(f)->Reset(o.GetComponent<T>()); };
        ops.assignFromChildren = [](void* f, GameObject& o) {
            static_cast<F*>(f)->Reset(o.GetComponentInChildren<T>(true));
        };
    } else {
        ops.assignFromObject = [](void* f, GameObject&) { static_cast<F*>(f)->Reset(nullptr); };
        ops.assignFromChildren = ops.assignFromObject;
    }
    return ops;
}();

// markers: the markers' types, ending with nullptr.
void AddPoint(ClassInfo& info, const char* name, const std::type_info* const* markers, const std::type_info& declared,
              const char* declaredName, const PointOps& ops, void* (*address)(void*));

}  // namespace detail

// Builds the ClassInfo of class C. The engine calls C::Describe with one.
template <class C>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : _info(info) {}

    template <class B>
    void Base();

    // An authored field, with its default taken from the class's initialiser.
    template <auto Member>
    FieldOptions Field(const char* name) {
        using F = std::remove_reference_t<decltype(std::declval<C&>().*Member)>;
        return detail::AddField(_info, name, detail::DescOf<F>(), &Address<Member>);
    }

    // An authored field of a record held by value inside the class, named with
    // a dot ("teethVariables.teethColor") so content sets it like any other.
    template <auto Outer, auto Inner>
    FieldOptions NestedField(const char* name) {
        using O = std::remove_reference_t<decltype(std::declval<C&>().*Outer)>;
        using F = std::remove_reference_t<decltype(std::declval<O&>().*Inner)>;
        return detail::AddField(_info, name, detail::DescOf<F>(), &NestedAddress<Outer, Inner>);
    }

    // An injection point with its markers (In, Get, GetChild).
    template <auto Member, class... Markers>
    void Point(const char* name) {
        using F = std::remove_reference_t<decltype(std::declval<C&>().*Member)>;
        static_assert(detail::IsRef<F>::value, "injection points are Ref<T> fields");
        using T = typename detail::IsRef<F>::Target;
        static constexpr const std::type_info* markers[] = {&typeid(Markers)..., nullptr};
        detail::AddPoint(_info, name, markers, typeid(T), typeid(T).name(), detail::kPointOps<F>, &Address<Member>);
    }

private:
    static C* Self(void* object) {
        if constexpr (std::is_base_of_v<Component, C>)
            return static_cast<C*>(static_cast<Component*>(object));
        else if constexpr (std::is_base_of_v<Asset, C>)
            return static_cast<C*>(static_cast<Asset*>(object));
        else
            return static_cast<C*>(object);  // a record, addressed as itself
    }
    template <auto Member>
    static void* Address(void* object) {
        return &(Self(object)->*Member);
    }
    template <auto Outer, auto Inner>
    static void* NestedAddress(void* object) {
        return &((Self(object)->*Outer).*Inner);
    }

    ClassInfo& _info;
};

namespace detail {

// What Register<C> knows of C at compile time.
struct ClassTraits {
    bool isAsset;
    bool isComponent;
    bool hasUpdate;
    bool hasLateUpdate;
    std::unique_ptr<Component> (*createComponent)();
    std::unique_ptr<Asset> (*createAsset)();
    void (*describe)(ClassInfo& info);  // runs C::Describe; nullptr without one
    bool (*isInstance)(const Component*);
};

template <class C>
constexpr ClassTraits TraitsOf() {
    ClassTraits t{
        std::is_base_of_v<Asset, C>, std::is_base_of_v<Component, C>, true, true, nullptr, nullptr, nullptr, nullptr};
    if constexpr (std::is_base_of_v<Component, C>) {
        t.hasUpdate = !std::is_same_v<decltype(&C::Update), void (Component::*)()>;
        t.hasLateUpdate = !std::is_same_v<decltype(&C::LateUpdate), void (Component::*)()>;
        t.isInstance = [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; };
    }
    if constexpr (!std::is_abstract_v<C>) {
        if constexpr (std::is_base_of_v<Component, C>)
            t.createComponent = []() -> std::unique_ptr<Component> { return std::make_unique<C>(); };
        else if constexpr (std::is_base_of_v<Asset, C>)
            t.createAsset = []() -> std::unique_ptr<Asset> { return std::make_unique<C>(); };
    }
    if constexpr (requires(ClassBuilder<C> & b) { C::Describe(b); })
        t.describe = [](ClassInfo& info) {
            ClassBuilder<C> builder(info);
            C::Describe(builder);
        };
    return t;
}

template <class C>
inline constexpr ClassTraits kTraits = TraitsOf<C>();

// The class registered for type, or a new one made from its traits.
const ClassInfo& RegisterClass(const std::type_info& type, std::string_view name, const ClassTraits& traits);

ClassInfo& NewClass(std::type_index type, std::string name);
// Builds the kind chain of a component class once its base is known.
void LinkKind(ClassInfo& info);
const ClassInfo* FindClass(std::type_index type);
ClassInfo* MutableClass(std::type_index type);
}  // namespace detail

// Registers C under a name (its class name by default); C::Describe runs now.
// Abstract classes register only their table (for their derived classes).
template <class C>
const ClassInfo& Register(std::string_view name) {
    return detail::RegisterClass(typeid(C), name, detail::kTraits<C>);
}

template <class C>
template <class B>
void ClassBuilder<C>::Base() {
    static_assert(std::is_base_of_v<B, C>);
    _info.base = &Register<B>(typeid(B).name());
}

// Adds to the table of an already registered class (for points whose type is
// only complete in a higher layer).
template <class C>
ClassBuilder<C> Extend() {
    ClassInfo* info = detail::MutableClass(typeid(C));
    if (!info) info = const_cast<ClassInfo*>(&Register<C>(typeid(C).name()));
    return ClassBuilder<C>(*info);
}

namespace detail {
void AddAction(std::string_view name, const std::type_info& owner, bool (*accepts)(Component*),
               void (*invoke)(Component*));
}

// Makes C::Method bindable from scene files under a name.
template <class C, void (C::*Method)()>
void RegisterAction(std::string_view name) {
    detail::AddAction(
        name, typeid(C), [](Component* c) { return dynamic_cast<C*>(c) != nullptr; },
        [](Component* c) { (static_cast<C*>(c)->*Method)(); });
}
// A registered action by name, or nullptr.
const ActionInfo* FindAction(std::string_view name);

// The class registered for this exact type, or nullptr.
const ClassInfo* FindClass(std::type_index type);
const ClassInfo* FindClass(std::string_view name);
const std::vector<const ClassInfo*>& AllClasses();

}  // namespace Platform
