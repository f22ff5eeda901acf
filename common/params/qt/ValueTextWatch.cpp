#include "ValueTextWatch.h"

#include "CParaDisplay.h"
#include "CParamTarget.h"

std::function<int(const CDriveCommands::Context&)> ValueTextPass(std::shared_ptr<WatchedCodes> codes, CParamTarget* sys,
                                                                 int pauseMs) {
  return [codes = std::move(codes), sys, pauseMs](const CDriveCommands::Context& ctx) {
    CParaDisplay::ReadPass(
        *sys, codes->Get(), pauseMs, [&ctx] { return ctx.Interrupted(); }, [&ctx](int ms) { return ctx.Sleep(ms); },
        [&ctx, sys](const std::string& code, const std::string& text) {
          ctx.Report([sys, code, text] {
            sys->UpdateParameter(code, [&text](CDBPARAMETER& rec) { rec.ValueText = text; });
          });
        });
    return 0;
  };
}
