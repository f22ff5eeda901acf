#include "CGlbError.h"

#include <utility>

CGlbError::CGlbError(std::string code, std::string mainName, std::string subName, int32_t level,
                     int32_t resettable, std::string cause, std::string detection, std::string remedy)
    : Code(std::move(code)),
      MainName(std::move(mainName)),
      SubName(std::move(subName)),
      Level(level),
      Resettable(resettable),
      Cause(std::move(cause)),
      Detection(std::move(detection)),
      Remedy(std::move(remedy)) {}
