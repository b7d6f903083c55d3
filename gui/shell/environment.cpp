#include "shell/environment.h"

FrontEnv& frontEnv() {
    static FrontEnv env;
    return env;
}
