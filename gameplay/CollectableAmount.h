#pragma once
// What a refill pickup grants, held inside a Collectable asset.
namespace Project::Scripts::ToothPaste {

struct CollectableAmount {
    // The refill rate; a negative amount grants nothing.
    float Amount = 0;
};

}  // namespace Project::Scripts::ToothPaste
