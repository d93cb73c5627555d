#pragma once
// Folding of angles in degrees.
namespace Template::Scripts::Utils {

class MathUtils {
public:
    // Into (-180, 180] for angles from 0 up; negative angles keep their sign
    // and are only reduced below 360 in size (-400 gives -40).
    static float WrapAngle(float angle);
    // Negative angles into (0, 360]; others unchanged.
    static float UnwrapAngle(float angle);
};

}  // namespace Template::Scripts::Utils
