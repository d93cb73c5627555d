// Authored values: storing JSON values into registered fields, resolving
// object paths, and configuration assets.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <typeindex>

#include "engine/content_internal.h"
#include "engine/content_loader.h"
#include "platform/rendering.h"

namespace Engine {

namespace {

// The match is on the last five characters and is case-sensitive, so "a.JSON" does not count.
// AssetAt uses the answer to choose between parsing a document and handing the path to
// LoadFileAsset.
bool IsJsonFile(const std::string& path) { return path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0; }

using Json = nlohmann::json;
using ContentText::Describe;
using ContentText::Pointer;
using ContentText::Quote;
using Platform::FieldKind;

// The kind a reference field accepts, as content names it: the type labels
// carry the type's name with its namespaces, which go ("ParticleSystem").
std::string TargetKind(const Platform::TypeDesc& type) {
    // A type without a name becomes an empty label, which ends as the fallback words "the needed
    // kind", so an error message always has something to print.
    std::string_view label = type.name ? type.name : "";
    constexpr std::string_view prefix = "reference to ";
    if (label.substr(0, prefix.size()) == prefix) label.remove_prefix(prefix.size());
    std::string name(label);
    // Only a plain name loses its namespaces: "reference to Engine::ParticleSystem" gives
    // "ParticleSystem". A name with "<" is kept whole, because the last "::" may lie inside the
    // template argument and cutting there would turn "List<Engine::Mesh>" into "Mesh>".
    if (name.find('<') == std::string::npos)
        if (std::size_t colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name.empty() ? std::string("the needed kind") : name;
}

// Gives 0 to 15 in either letter case, or -1 for any other character; ReadColor relies on the
// negative result to reject the text.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// Takes either a hex text or an array of three or four numbers. `out` is written only once the
// whole value has proved valid, so a bad colour leaves the caller's value alone, and `why` then
// holds the reason.
bool ReadColor(const Json& value, Platform::Color& out, std::string& why) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        // Both accepted lengths are odd, "#" plus whole pairs of digits, which is what keeps s[i +
        // 1] inside the text in the loop below.
        bool shaped = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        float channels[4] = {0, 0, 0, 1};
        // Each step reads one pair, and i / 2 turns its position into a channel: 1, 3, 5, 7 become
        // 0, 1, 2, 3. "#FF8000" gives 255/255 = 1, 128/255 = about 0.502, and 0; alpha keeps its
        // starting 1 as there is no fourth pair.
        for (std::size_t i = 1; shaped && i < s.size(); i += 2) {
            int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0)
                shaped = false;
            else
                channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!shaped) {
            why = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + Describe(value);
            return false;
        }
        out = {channels[0], channels[1], channels[2], channels[3]};
        return true;
    }
    // Anything that is not an array counts as length 0, so a number, an object or null falls into
    // the same error as an array of the wrong length.
    std::size_t n = value.is_array() ? value.size() : 0;
    if (n != 3 && n != 4) {
        why = "expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\", got " + Describe(value);
        return false;
    }
    float channels[4] = {0, 0, 0, 1};
    if (!ContentText::ReadFloats(value, channels, n, why)) return false;
    // The test is written as "not inside" rather than "below or above" so that a NaN, which fails
    // both comparisons, is refused too.
    for (std::size_t i = 0; i < n; ++i)
        if (!(channels[i] >= 0.0f && channels[i] <= 1.0f)) {
            why = "colour channel " + std::to_string(i) + " (" + value[i].dump() + ") is outside 0 to 1";
            return false;
        }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Looks for an entry whose name or number equals the value, and gathers the names passed on the
// way. The list is complete only when nothing matched, which is the one case where the error text
// uses it.
bool ReadEnum(const Platform::TypeDesc& type, const Json& value, int& out, std::string& why) {
    std::string names;
    for (std::size_t i = 0; i < type.enumCount; ++i) {
        const auto& [name, number] = type.enumValues[i];
        // Signed and unsigned JSON integers are compared separately, because the library reports
        // unsigned ones as integers too. Read as signed, 18446744073709551615 would become -1 and
        // match an entry numbered -1; the `number >= 0` test guards the opposite conversion.
        if ((value.is_string() && value.get_ref<const std::string&>() == name) ||
            (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == number) ||
            (value.is_number_unsigned() && number >= 0 &&
             value.get<std::uint64_t>() == static_cast<std::uint64_t>(number))) {
            out = number;
            return true;
        }
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    // A text or integer was the right sort of value but unknown; anything else, including a
    // fraction such as 1.5 or even 1.0, is the wrong sort and gets the other wording.
    if (value.is_string() || value.is_number_integer())
        why = Describe(value) + " is not a value of this enumeration (" + names + ")";
    else
        why = "expected one of " + names + ", got " + Describe(value);
    return false;
}

// Names every reference field of an asset, for the missing-reference error.
void NameReferences(Platform::Asset& asset) {
    // Walks up the base classes so that inherited fields are named as well. Elements of a list
    // take the list's own field name, without an index, and only those present at this moment are
    // reached, so this has to run after the lists have been sized and filled.
    for (const Platform::ClassInfo* cls = asset.Class(); cls; cls = cls->base)
        for (const auto& f : cls->fields) {
            void* field = f.address(&asset);
            const Platform::TypeDesc* t = f.type;
            if (t->setFieldName) t->setFieldName(field, f.name, nullptr);
            if (t->kind == FieldKind::Array && t->element && t->element->setFieldName)
                for (std::size_t i = 0, n = t->size(field); i < n; ++i)
                    t->element->setFieldName(t->at(field, i), f.name, nullptr);
        }
}

}  // namespace

// ---------------------------------------------------------------- values

void JsonContent::AssignValue(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                              const Where& pointer) {
    // Problems are reported against the file and pointer, not returned, so the caller goes on with
    // the next value. A refused single value leaves its field as it was.
    auto wrong = [&](const std::string& expected) {
        Report(*site.file, pointer, "expected " + expected + ", got " + Describe(value));
    };
    std::string why;
    // These bounds serve the float and vector cases. Without field information they fall back to
    // the general content limit on both sides; the integer case has its own rule.
    const double minimum = site.field ? site.field->minimum : -Platform::kContentNumberLimit;
    const double maximum = site.field ? site.field->maximum : Platform::kContentNumberLimit;
    switch (type.kind) {
        case FieldKind::Bool:
            if (!value.is_boolean()) return wrong("true or false");
            *static_cast<bool*>(field) = value.get<bool>();
            return;
        case FieldKind::Int: {
            // The JSON library keeps 3 and 3.0 as different types, so 3.0 is refused here even
            // though its value is whole.
            if (!value.is_number_integer()) return wrong("an integer");
            constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
            // The comparison is made in the type the number is stored in. An unsigned value above
            // the signed 64-bit range would wrap if read as signed first; here 4294967295 is
            // simply greater than 2147483647 and is refused. After this check, the signed reads
            // below cannot overflow.
            bool fits = value.is_number_unsigned() ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)
                                                   : value.get<std::int64_t>() >= lo && value.get<std::int64_t>() <= hi;
            if (!fits)
                return Report(*site.file, pointer,
                              value.dump() + " is out of range for a 32-bit integer (" + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ")");
            // Integers keep their whole 32-bit range unless the field narrows it.
            if (site.field && site.field->ranged) {
                // A double holds every 32-bit integer exactly, so comparing with the field's
                // double bounds loses nothing.
                auto n = static_cast<double>(value.get<std::int64_t>());
                if (n < site.field->minimum || n > site.field->maximum)
                    return Report(*site.file, pointer,
                                  value.dump() + " is outside " +
                                      ContentText::RangeText(site.field->minimum, site.field->maximum));
            }
            *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(value.get<std::int64_t>());
            return;
        }
        case FieldKind::Float: {
            if (!value.is_number()) return wrong("a number");
            double d = value.get<double>();
            // The range is checked on the double, before narrowing to float, so rounding cannot
            // move a value across a bound unnoticed.
            if (!(d >= minimum && d <= maximum))
                return Report(*site.file, pointer,
                              value.dump() + " is outside " + ContentText::RangeText(minimum, maximum));
            *static_cast<float*>(field) = static_cast<float>(d);
            return;
        }
        case FieldKind::String: {
            if (!value.is_string()) return wrong("a text");
            const std::string& text = value.get_ref<const std::string&>();
            // A field with choices accepts only those exact texts. An empty choice is allowed as a
            // value but left out of the list in the message, where it would show as a bare pair of
            // quotes.
            if (site.field && site.field->choices) {
                std::string names;
                bool known = false;
                for (std::size_t i = 0; i < site.field->choiceCount; ++i) {
                    std::string_view choice = site.field->choices[i];
                    known = known || choice == text;
                    if (!choice.empty()) names += (names.empty() ? "\"" : ", \"") + std::string(choice) + "\"";
                }
                if (!known) return Report(*site.file, pointer, Quote(text) + " is not one of " + names);
            }
            *static_cast<std::string*>(field) = text;
            return;
        }
        case FieldKind::Vector2: {
            float v[2];
            // The numbers go into a local array first, so a vector with one bad component is
            // refused whole and never half written.
            if (!ContentText::ReadFloats(value, v, 2, why, minimum, maximum)) return Report(*site.file, pointer, why);
            *static_cast<Platform::Vector2*>(field) = Platform::Vector2(v[0], v[1]);
            return;
        }
        case FieldKind::Vector3: {
            float v[3];
            if (!ContentText::ReadFloats(value, v, 3, why, minimum, maximum)) return Report(*site.file, pointer, why);
            *static_cast<Platform::Vector3*>(field) = Platform::Vector3(v[0], v[1], v[2]);
            return;
        }
        case FieldKind::Color: {
            Platform::Color c;
            if (!ReadColor(value, c, why)) return Report(*site.file, pointer, why);
            *static_cast<Platform::Color*>(field) = c;
            return;
        }
        case FieldKind::Enum: {
            int number = 0;
            // The field is only an untyped pointer here, so the enumeration's own function does
            // the write; without one there is no way to store the number.
            if (!type.assignEnum) return Report(*site.file, pointer, "this enumeration cannot be set from content");
            if (!ReadEnum(type, value, number, why)) return Report(*site.file, pointer, why);
            type.assignEnum(field, number);
            return;
        }
        case FieldKind::Array: {
            if (!type.element || !type.resize || !type.at)
                return Report(*site.file, pointer, "this list cannot be set from content");
            if (!value.is_array()) return wrong("an array");
            // The list takes the JSON array's length before any element address is asked for,
            // since resizing may move the elements. An empty array therefore empties the list.
            // Each element is then assigned by recursion under the same site, so the field's range
            // holds for every element, and a bad one is reported at its own index while the rest
            // are still stored.
            type.resize(field, value.size());
            for (std::size_t i = 0; i < value.size(); ++i)
                AssignValue(type.at(field, i), *type.element, value[i], site, Where(pointer, i));
            return;
        }
        case FieldKind::ComponentRef:
        case FieldKind::ObjectRef:
        case FieldKind::AssetRef: return AssignReference(field, type, value, site, pointer);
        case FieldKind::Callback: return AssignCallback(field, type, value, site, pointer);
        case FieldKind::Record: {
            if (!type.record) return Report(*site.file, pointer, "this record cannot be set from content");
            if (!value.is_object()) return wrong("an object of " + type.record->name + " fields");
            // Driven by the keys that are written: fields the JSON does not mention keep their
            // present values, and an unknown key is reported without stopping the others.
            for (auto it = value.begin(); it != value.end(); ++it) {
                const Where at(pointer, it.key());
                const Platform::FieldInfo* f = type.record->FindField(it.key());
                if (!f) {
                    Report(*site.file, at, "unknown field " + Quote(it.key()) + " of " + type.record->name);
                    continue;
                }
                AssignValue(f->address(field), *f->type, it.value(), site, at);
            }
            return;
        }
    }
    // Each case above returns, so this is reached only by a kind that has no case of its own.
    Report(*site.file, pointer, "this field cannot be set from content");
}

void JsonContent::AssignReference(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                                  const Where& pointer) {
    auto wrong = [&](const std::string& expected) {
        Report(*site.file, pointer, "expected " + expected + ", got " + Describe(value));
    };
    // Assets are found by path through AssetAt and need no scene, so they are dealt with before
    // the scope is looked at; objects and components share the code after this block.
    if (type.kind == FieldKind::AssetRef) {
        if (!type.acceptsAsset || !type.assignAsset)
            return Report(*site.file, pointer, "this field cannot be set from content");
        if (value.is_null()) return type.assignAsset(field, nullptr);
        if (!value.is_string()) return wrong("an asset path or null");
        // The same written path names the same asset every time a prefab is
        // placed: found once, not normalised and looked up by name again.
        Platform::Asset* asset = nullptr;
        // The key is the address of the JSON node, not its text, so the document's tree must not
        // be changed or moved while these entries are in use. Only successes are stored: a path
        // that failed is looked up and reported again at each use.
        auto& known = site.doc->assets;
        if (auto found = known.find(&value); found != known.end()) {
            asset = found->second;
        } else {
            std::string relative, why;
            if (!NormalizePath(value.get_ref<const std::string&>(), relative, why, PathKind::Asset))
                return Report(*site.file, pointer, Quote(value.get_ref<const std::string&>()) + ": " + why);
            asset = AssetAt(relative, site.file, pointer);
            // AssetAt has already reported the reason, so nothing is added here.
            if (!asset) return;
            known.emplace(&value, asset);
        }
        // Checked for remembered assets as well. The asset may still be waiting for its fields at
        // this point, but its path and class are set, and these are what the message needs.
        if (!type.acceptsAsset(asset))
            return Report(*site.file, pointer,
                          "asset " + Quote(asset->Path()) + " is a " + (asset->Class() ? asset->Class()->name : "?") +
                              ", not a " + TargetKind(type));
        return type.assignAsset(field, asset);
    }

    bool object = type.kind == FieldKind::ObjectRef;
    // The conditional binds last: an object reference needs only assignObject, while a component
    // reference needs both the test and the setter.
    if (object ? !type.assignObject : !type.acceptsComponent || !type.assignComponent)
        return Report(*site.file, pointer, "this field cannot be set from content");
    // AssignAssetFields passes no scope. This comes before the null test, so an asset's object
    // reference is refused even when it is written as null.
    if (!site.scope) return Report(*site.file, pointer, "an asset cannot refer to scene objects");
    if (value.is_null()) {
        if (object)
            type.assignObject(field, nullptr);
        else
            type.assignComponent(field, nullptr);
        return;
    }
    if (!value.is_string()) return wrong("an object path or null");
    const std::string& path = value.get_ref<const std::string&>();
    Platform::GameObject* target = ResolveObject(*site.scope, path);
    if (!target) {
        std::string where =
            site.scope->root ? "the prefab instance of " + site.scope->prefab : std::string("the scene");
        return Report(*site.file, pointer, "no object " + Quote(path) + " in " + where);
    }
    if (object) return type.assignObject(field, target);
    // The first component that fits, in the object's own order, is taken; a second one of the same
    // kind cannot be chosen by path.
    for (const auto& c : target->Components())
        if (type.acceptsComponent(c.get())) return type.assignComponent(field, c.get());
    Report(*site.file, pointer, "object " + Quote(path) + " has no component of kind " + TargetKind(type));
}

void JsonContent::AssignCallback(void* field, const Platform::TypeDesc& type, const Json& value, const ValueSite& site,
                                 const Where& pointer) {
    if (!type.assignCallback) return Report(*site.file, pointer, "this field cannot be set from content");
    if (!site.scope) return Report(*site.file, pointer, "an asset cannot refer to scene objects");
    if (value.is_null()) return type.assignCallback(field, nullptr, nullptr);
    if (!value.is_object())
        return Report(
            *site.file, pointer,
            "expected a callback {\"object\": PATH, \"action\": \"Kind::Method\"} or null, got " + Describe(value));
    // Both keys are examined before giving up, so a callback with two mistakes reports both in one
    // run.
    bool complete = true;
    for (const char* key : {"object", "action"})
        if (auto it = value.find(key); it == value.end()) {
            Report(*site.file, pointer, std::string("a callback needs an \"") + key + "\"");
            complete = false;
        } else if (!it->is_string()) {
            Report(*site.file, Pointer(pointer, key),
                   std::string("expected ") + (key[0] == 'o' ? "an object path" : "an action name") + ", got " +
                       Describe(*it));
            complete = false;
        }
    // Unknown keys are reported but do not clear `complete`, so the callback is still set if the
    // two needed keys are good.
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key() != "object" && it.key() != "action")
            Report(*site.file, Pointer(pointer, it.key()),
                   "unknown key " + Quote(it.key()) + " (a callback takes object, action)");
    if (!complete) return;

    // Indexing a constant JSON object by a key it lacks is undefined, and get_ref throws on the
    // wrong type; the `complete` test above rules out both.
    const std::string& path = value["object"].get_ref<const std::string&>();
    const std::string& name = value["action"].get_ref<const std::string&>();
    const Platform::ActionInfo* action = Platform::FindAction(name);
    if (!action) return Report(*site.file, Pointer(pointer, "action"), "unknown action " + Quote(name));
    Platform::GameObject* target = ResolveObject(*site.scope, path);
    if (!target) {
        std::string where =
            site.scope->root ? "the prefab instance of " + site.scope->prefab : std::string("the scene");
        return Report(*site.file, Pointer(pointer, "object"), "no object " + Quote(path) + " in " + where);
    }
    // The callback is bound to the first component the action accepts, and stores that component
    // together with the action.
    for (const auto& c : target->Components())
        if (action->accepts(c.get())) return type.assignCallback(field, c.get(), action);
    // The kind that owns the action, as content names it: its registered
    // name, else the part of the action's name before "::".
    const Platform::ClassInfo* owner = Platform::FindClass(action->owner);
    // For an action "Door::Open" whose owner is not registered this gives "Door"; a name without
    // "::" is used whole.
    std::string kind = owner ? owner->name : name.substr(0, name.rfind("::"));
    Report(*site.file, pointer, "object " + Quote(path) + " has no " + kind + " for " + name);
}

// Returns null for a path that leads nowhere, and reports nothing itself, as the callers word the
// error. The copy is tried first, then the prefab root or the scene's roots, and the remaining
// parts are followed child by child.
Platform::GameObject* JsonContent::ResolveObject(const Scope& scope, std::string_view path) const {
    if (scope.copy) {
        std::string_view own = *scope.copyOf;
        if (path == own) return scope.copy;
        // With copyOf "Camp/Orc", the path "Camp/Orc/Arm" looks for "Arm" under the copy, so
        // references within the copied object stay inside it. The test for "/" keeps "Camp/Orc2"
        // from matching; such paths go on to the ordinary search.
        if (path.size() > own.size() && path.substr(0, own.size()) == own && path[own.size()] == '/')
            return scope.copy->FindPath(path.substr(own.size() + 1));
    }
    Platform::GameObject* at = nullptr;
    if (scope.root) {
        // Within a prefab, "." is the root itself, and "./Arm" and "Arm" mean the same child. The
        // root's own name is not part of the path.
        if (path == ".") return scope.root;
        if (path.substr(0, 2) == "./") path.remove_prefix(2);
        at = scope.root;
    } else {
        // In a scene the first part must name a root object. An empty path or one with a leading
        // "/" has an empty first part and finds nothing; of several roots with the same name, the
        // first in the list is taken.
        std::string_view first = path.substr(0, path.find('/'));
        if (!scope.sceneRoots || first.empty()) return nullptr;
        for (Platform::GameObject* root : *scope.sceneRoots)
            if (root->Name() == first) {
                at = root;
                break;
            }
        if (!at) return nullptr;
        if (first.size() == path.size()) return at;
        path.remove_prefix(first.size() + 1);
    }
    // From "Door/Hinge/Pin" in a scene, "Hinge/Pin" remains here: the first turn finds "Hinge",
    // the second finds "Pin" and stops for lack of a slash. An empty part, as in "Door//Pin" or
    // "Door/", gives null, and a child that is not found ends the loop with null.
    while (at) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        if (part.empty()) return nullptr;
        at = at->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return at;
}

// ---------------------------------------------------------------- assets

Platform::Asset* JsonContent::AssetAt(const std::string& relative, const std::string* file,
                                      const std::string& pointer) {
    // With a referring file, the error points at the place that names the asset; without one, it
    // is put on the asset's own path.
    auto reportMissing = [&] {
        if (file)
            Report(*file, pointer, "no asset file " + Quote(relative));
        else
            Report(DisplayPath(relative), "", "no such asset file");
    };
    // Failures are remembered like successes: the file is not tried again, but each further use
    // repeats the report.
    if (auto known = _assets.find(relative); known != _assets.end()) {
        const AssetSlot& slot = *known->second;
        if (slot.asset) return slot.asset.get();
        if (slot.missing)
            reportMissing();
        else
            ReportLine(slot.failure);
        return nullptr;
    }
    // The slot is held by pointer, so this reference stays good when other assets are added to the
    // map.
    AssetSlot& slot = *_assets.emplace(relative, std::make_unique<AssetSlot>()).first->second;
    // Stays if making the asset throws, so later uses still report something.
    slot.failure = ContentText::Line(DisplayPath(relative), "", "the asset could not be made");
    if (!IsJsonFile(relative)) {
        Platform::Asset* asset = LoadFileAsset(relative, slot);
        // LoadFileAsset reports its own failures but only marks a missing file, since it does not
        // know who asked for it.
        if (!asset && slot.missing) reportMissing();
        return asset;
    }
    const Document& doc = Doc(relative);
    auto fail = [&](const std::string& at, const std::string& message) -> Platform::Asset* {
        slot.failure = ContentText::Line(doc.file, at, message);
        ReportLine(slot.failure);
        return nullptr;
    };
    if (!doc.exists) {
        slot.missing = true;
        reportMissing();
        return nullptr;
    }
    if (!doc.ok) {
        slot.failure = doc.error;
        ReportLine(slot.failure);
        return nullptr;
    }
    if (!doc.root.is_object())
        return fail("", "an asset file is an object {\"type\": ..., fields...}, got " + Describe(doc.root));
    auto type = doc.root.find("type");
    if (type == doc.root.end()) return fail("", "an asset needs a \"type\"");
    if (!type->is_string()) return fail("/type", "expected an asset kind, got " + Describe(*type));
    const std::string& kind = type->get_ref<const std::string&>();
    const Platform::ClassInfo* cls = Platform::FindClass(kind);
    if (!cls) return fail("/type", "unknown asset kind " + Quote(kind));
    if (!cls->isAsset) return fail("/type", Quote(kind) + " is a component kind, not an asset kind");
    if (!cls->createAsset) return fail("/type", Quote(kind) + " is an abstract kind and cannot be loaded");
    // These two classes are refused by type even if they can be created, because their contents
    // come from the other loader and a JSON one would have no data.
    if (cls->type == std::type_index(typeid(Platform::Mesh)))
        return fail("/type", "a Mesh is loaded from a .gltf or .glb file, not written in a .json one");
    if (cls->type == std::type_index(typeid(Platform::Texture)))
        return fail("/type", "a Texture is loaded from a .ppm file, not written in a .json one");

    // The asset is in its slot, with path and class set, before any field is read. If A names B
    // and B names A, the second lookup of A finds this object and the cycle ends.
    slot.asset = cls->createAsset();
    Platform::AssetAccess::Set(*slot.asset, relative, cls);
    Platform::Asset* asset = slot.asset.get();
    _assetQueue.emplace_back(asset, &doc);
    // Nested loads only join the queue, so a long chain of assets does not deepen the call stack.
    // The pointer returned here is valid to store, but its fields are not yet filled.
    if (_drainingAssets) return asset;  // its fields follow before the outermost load returns
    // Clears the flag on every way out, exceptions included; left set, it would make later loads
    // return assets whose fields nobody fills.
    struct Draining {
        explicit Draining(bool& flag) : flag(flag) { flag = true; }
        ~Draining() { flag = false; }
        Draining(const Draining&) = delete;
        Draining& operator=(const Draining&) = delete;
        bool& flag;
    } draining(_drainingAssets);
    while (!_assetQueue.empty()) {
        // The pair is copied and removed before its fields are assigned, because assigning them
        // can append further assets to this same queue.
        auto [next, nextDoc] = _assetQueue.front();
        _assetQueue.pop_front();
        AssignAssetFields(*next, *nextDoc);
    }
    return asset;
}

void JsonContent::AssignAssetFields(Platform::Asset& asset, const Document& doc) {
    const Platform::ClassInfo* cls = asset.Class();
    for (auto it = doc.root.begin(); it != doc.root.end(); ++it) {
        // "type" was used by AssetAt to choose the class and is not a field.
        if (it.key() == "type") continue;
        std::string at = Pointer("", it.key());
        const Platform::FieldInfo* field = cls->FindField(it.key());
        if (!field) {
            Report(doc.file, at, "unknown field " + Quote(it.key()) + " of asset kind " + cls->name);
            continue;
        }
        // The null scope is what makes object, component and callback fields be refused in assets.
        ValueSite site{&doc, &doc.file, nullptr, field};
        AssignValue(field->address(&asset), *field->type, it.value(), site, at);
    }
    // Done last, when the lists have their final length, and also when some fields were refused,
    // so references left unset still carry their names.
    NameReferences(asset);
}

}  // namespace Engine
