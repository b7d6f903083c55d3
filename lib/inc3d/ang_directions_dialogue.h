// The projection-direction dialogue: asks how a set of projection directions is to be made and
// fills the Euler triples (degrees, ang_lib.h) of the set.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Asks "Choose projection option" (code EULER_ANGLES_OPTION; FILE, ANOTHER, INTERACTIVE,
// ORTHOGONAL, SPIRAL, TETRAHEDRON, TOMOGRAPHY, STEREO, UNIFORM, ICOSAHEDRON, ASYM_TRIANGLE,
// RANDOM, default ASYM_TRIANGLE; POINT_GROUP acts as ASYM_TRIANGLE and CONE makes a cone of
// directions) and the questions of the chosen set, then fills count and alpha, beta, gamma
// (1 ... count). At most `capacity` entries, and never more than the arrays hold. With
// questions_only the FILE and ANOTHER sets only ask their file question and return with count
// and the arrays as they were. Answers come through the question layer (terminal, answer file,
// program arguments, stored defaults); refused answers are asked again interactively and end
// batch runs. The run ends through errline ("GETEULER") when the point-group question fails, the
// file of angles cannot be read, or a random orientation cannot be folded into the asymmetric
// triangle.
void geteuler(std::int64_t& count, const std::int64_t& capacity, std::span<double> alpha, std::span<double> beta,
              std::span<double> gamma, const bool& questions_only);

}  // namespace kx
