// The process-wide records of the dialogue state.
#include "dialogue/uib_state.h"

namespace kx {

Uib1 uib1;
Uib2 uib2;
Uib3 uib3;
Uib4 uib4;
Uib6 uib6;
Uib7 uib7;
DefaultAnswersModule default_answers_module;
MpiModule mpi_module;

void get_inter_acc(bool& interactive, bool& accumulate, bool& batch) {
  interactive = uib4.interactive;
  accumulate = uib4.accumulate;
  batch = uib4.batch;
}

}  // namespace kx
