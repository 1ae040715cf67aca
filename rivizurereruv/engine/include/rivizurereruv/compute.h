#pragma once
// Turning the form's seven inputs into the points of the spirolateral, after checking them.
#include <cstdint>
#include <optional>
#include <string>

#include "paint/types.h"
#include "rivizurereruv/state.h"

namespace rivizurereruv {

// The texts and choices the computation reads, as they stand in the form's controls.
struct SpiroInputs {
  std::string segments = "3";                    // EdtSegment
  std::string repetitions = "4";                 // EdtOpak
  std::string angle = "90";                      // EdtUhel
  std::string reversedSteps = "0;0;0";           // EdtOpacKrok
  std::string outerWidth = "1";                  // EdtSilaCary
  std::string innerWidth = "1";                  // EdtSilaVnitrCary
  bool innerLine = false;                        // ChBVnitrCara
  paint::Color outerColor = paint::kBlack;       // Panel3
  paint::Color innerColor = paint::kWhite;       // Panel4
  paint::Color backgroundColor = paint::kWhite;  // Panel1
};

// The control that gets the focus after a failed check.
enum class InputField { None, EdtSegment, EdtOpak, EdtUhel, EdtOpacKrok, EdtSilaCary };

struct InputError {
  std::string message;
  InputField field = InputField::None;
};

// Progress and event pumping during the computation. poll() is called before the first point and
// then every few thousand points; it may pump the window's events (which may set Interrupted).
class ComputeProgress {
 public:
  virtual ~ComputeProgress() = default;
  virtual void start(std::int64_t maximum) { (void)maximum; }
  virtual void poll(std::int64_t position) { (void)position; }
  virtual void finish() {}
};

// Points between two polls; small enough that an interrupt is seen at once, large enough that the
// poll's cost vanishes next to the points.
inline constexpr std::int64_t kPollStride = 4096;

// The text of the first error check that fails, or nothing. Splits and parses the reversed steps.
std::optional<InputError> parseReversedSteps(const std::string& text, std::vector<int>& steps);

// The whole computation: checks, new points, bounding box, indices. On a failed check returns the
// error (InputsValid cleared, the old points kept); a width that is not an integer returns an error
// without a field and also keeps the old points. A refused allocation throws std::bad_alloc with
// InputsValid cleared and the old points kept.
std::optional<InputError> ActSpocitejBody(SpiroState& state, const SpiroInputs& inputs, ComputeProgress& progress);

// The radian factor the headings are converted with (pi cut after ten decimals, over 180).
inline constexpr double kRadiansPerDegree = 0.017453292519444445;

}  // namespace rivizurereruv
