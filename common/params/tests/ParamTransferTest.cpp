// Reading and writing parameter lists against the simulated drive: the
// write order, refused and failing parameters and their failure lists,
// factory parameters and the two store modes of a read.
#include <gtest/gtest.h>

#include <algorithm>

#include "CThread.h"
#include "ParamTransfer.h"
#include "ParamsFixture.h"

namespace {

class ParamTransferTest : public ParamsDriveTest {
 protected:
  CDBPARAMETER WithValue(const std::string& code, int64_t raw) {
    CDBPARAMETER p = Record(code);
    p.CurValue = raw;
    return p;
  }
  // The drive refuses every access to these registers.
  void Refuse(uint16_t reg, bool reads, bool writes) {
    auto refuse = [](sim::RegisterMap&, sim::RegisterAccess&) -> uint8_t { return sim::kExIllegalValue; };
    if (reads) m_sim.Registers().OnRead(reg, refuse);
    if (writes) m_sim.Registers().OnWrite(reg, refuse);
  }
};

TEST_F(ParamTransferTest, WritesP0512AndP1A00FirstAndOnlyTheLaterDiFunctionOfValueOneLast) {
  // DI1..DI3 functions: P0300 and P0304 assign value 1: only the later one is
  // written, last; P0302 (value 2) and the polarity P0301 (not a DI
  // function) go in their place.
  std::vector<CDBPARAMETER> list = {WithValue("P0300", 1), WithValue("P0600", 500), WithValue("P1A00", 5),
                                    WithValue("P0301", 1), WithValue("P0304", 1),   WithValue("P0302", 2),
                                    WithValue("P0512", 1), WithValue("P1351", -9)};
  std::vector<std::string> order;
  for (const CDBPARAMETER& p : paramtransfer::BuildWriteOrder(list, m_sys->GetDiDefinitions())) order.push_back(p.NUM);
  EXPECT_EQ(order, (std::vector<std::string>{"P1A00", "P0512", "P0600", "P0301", "P0302", "P1351", "P0304"}));
  // A restore writes P1A00 and P0512 first and again in their place.
  order.clear();
  for (const CDBPARAMETER& p : paramtransfer::BuildWriteOrder(list, m_sys->GetDiDefinitions(),
                                                              paramtransfer::WriteOrderForm::kRestore))
    order.push_back(p.NUM);
  EXPECT_EQ(order, (std::vector<std::string>{"P1A00", "P0512", "P0600", "P1A00", "P0301", "P0302", "P0512", "P1351",
                                             "P0304"}));
  // The list-order form moves nothing and leaves nothing out.
  order.clear();
  for (const CDBPARAMETER& p : paramtransfer::BuildWriteOrder(list, m_sys->GetDiDefinitions(),
                                                              paramtransfer::WriteOrderForm::kListOrder))
    order.push_back(p.NUM);
  EXPECT_EQ(order, (std::vector<std::string>{"P0300", "P0600", "P1A00", "P0301", "P0304", "P0302", "P0512", "P1351"}));
  m_sim.Registers().Set16(0x0300, 0);

  std::vector<int> progress;
  paramtransfer::Callbacks cb;
  cb.progress = [&](int pos) { progress.push_back(pos); };
  paramtransfer::Result r = paramtransfer::WriteList(nullptr, *m_sys, list, cb);
  EXPECT_TRUE(r.Complete());
  EXPECT_EQ(r.succeeded, (std::vector<std::string>{"P1A00", "P0512", "P0600", "P0301", "P0302", "P1351", "P0304"}));
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(WrittenAddresses(), (std::vector<uint16_t>{0x1A00, 0x050C, 0x0600, 0x0301, 0x0302, 0x1333, 0x0304}));
  sim::RegisterMap& regs = m_sim.Registers();
  EXPECT_NE(regs.Get16(0x0300), 1) << "the earlier DI function of value 1 is not written";
  EXPECT_EQ(regs.Get16(0x0304), 1);
  EXPECT_EQ(regs.Get16(0x0600), 500);
  EXPECT_EQ(regs.Get32(0x1333), static_cast<uint32_t>(-9));
}

TEST_F(ParamTransferTest, WriteFailuresAreListedAndTheTransferGoesOn) {
  Refuse(0x0600, false, true);
  CDBPARAMETER odd = WithValue("P0601", 7);
  odd.Width = 8;
  std::vector<CDBPARAMETER> list = {WithValue("P0600", 900), odd, WithValue("P0602", 2000)};
  std::vector<std::string> failed;
  paramtransfer::Callbacks cb;
  cb.failed = [&](const CDBPARAMETER& p) { failed.push_back(p.NUM); };
  const uint16_t before = m_sim.Registers().Get16(0x0600);
  paramtransfer::Result r = paramtransfer::WriteList(nullptr, *m_sys, list, cb);
  EXPECT_TRUE(r.anyFailed);
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(failed, (std::vector<std::string>{"P0600", "P0601"})) << "refused value and a width of 8";
  EXPECT_EQ(m_sim.Registers().Get16(0x0600), before) << "the refused value did not change the register";
  EXPECT_EQ(m_sim.Registers().Get16(0x0602), 2000);
}

TEST_F(ParamTransferTest, ReadsIntoSetValuesOrCurrentTextsAndListsFailures) {
  sim::RegisterMap& regs = m_sim.Registers();
  regs.Set16(0x0600, 555);
  regs.Set16(0x0300, 2);
  regs.Set32(0x1333, static_cast<uint32_t>(-42));
  regs.Set16(0x0132, static_cast<uint16_t>(-7));
  Refuse(0x0601, true, false);
  std::vector<CDBPARAMETER> list = {Record("P0600"), Record("P0601"), Record("P0300"), Record("P1351"),
                                    Record("P0150")};
  ASSERT_TRUE(list[4].IsNeedFactoryPassword);

  std::vector<std::string> failed;
  std::vector<int> progress;
  paramtransfer::Callbacks cb;
  cb.failed = [&](const CDBPARAMETER& p) { failed.push_back(p.NUM); };
  cb.progress = [&](int pos) { progress.push_back(pos); };
  paramtransfer::Result r = paramtransfer::ReadList(nullptr, *m_sys, list, 0, paramtransfer::kStoreSetValue, cb);
  EXPECT_EQ(failed, std::vector<std::string>{"P0601"});
  EXPECT_EQ(r.succeeded, (std::vector<std::string>{"P0600", "P0300", "P1351"}));
  EXPECT_EQ(r.skipped, 1);
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4})) << "a skipped factory parameter takes no step";
  EXPECT_EQ(Record("P0600").CurValue, 555);
  EXPECT_TRUE(Record("P0600").ValueValid);
  EXPECT_FALSE(Record("P0601").ValueValid) << "a failed read leaves the record as it was";
  EXPECT_EQ(Record("P1351").CurValue, -42) << "signed values are widened with their sign";
  EXPECT_FALSE(Record("P0150").ValueValid);

  // With permission the factory parameter is read; store mode 0 fills the
  // current-value texts only.
  m_sys->ClearParameterMarks();
  failed.clear();
  r = paramtransfer::ReadList(nullptr, *m_sys, list, 1, paramtransfer::kStoreCurrentText, cb);
  EXPECT_EQ(r.succeeded.size(), 4u);
  EXPECT_EQ(Record("P0300").ValueText, "报警复位");
  EXPECT_EQ(Record("P0600").ValueText, "55.5");
  EXPECT_EQ(Record("P0150").ValueText, "-7");
  EXPECT_FALSE(Record("P0600").ValueValid);
}

TEST_F(ParamTransferTest, AStoppedTransferIsNeverReportedAsComplete) {
  CThread worker;
  worker.SetQuit();
  paramtransfer::Result r =
      paramtransfer::WriteList(&worker, *m_sys, {WithValue("P0600", 100), WithValue("P0601", 100)}, {});
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.Complete());
  EXPECT_TRUE(r.succeeded.empty());
  EXPECT_TRUE(WrittenAddresses().empty());
  // An empty list completes at once.
  EXPECT_TRUE(paramtransfer::WriteList(nullptr, *m_sys, {}, {}).Complete());
}

TEST_F(ParamTransferTest, AStopEndsTheWriteDialogAtOnceAndARestoreAfterItsFirstPassWithTheHeldBackAssignment) {
  // P0300 is a DI function assigned 1, held back to the end; P0601 is
  // refused, so the run has a failure before the stop.
  Refuse(0x0601, false, true);
  const std::vector<CDBPARAMETER> list = {WithValue("P0601", 3), WithValue("P0600", 500), WithValue("P1A00", 5),
                                          WithValue("P0300", 1), WithValue("P0512", 1), WithValue("P0602", 7)};
  struct Case {
    const char* name;
    paramtransfer::WriteOrderForm form;
    int quitAfter;  // progress position at which the quit flag goes up; 0: before the start
    std::vector<uint16_t> written;
    std::vector<std::string> failed;
    std::vector<std::string> notDone;
  } cases[] = {
      {"write dialog, quit before the start", paramtransfer::WriteOrderForm::kWriteDialog, 0, {}, {},
       {"P1A00", "P0512", "P0601", "P0600", "P0602", "P0300"}},
      {"write dialog, quit after P0601", paramtransfer::WriteOrderForm::kWriteDialog, 3, {0x1A00, 0x050C, 0x0601}, {"P0601"},
       {"P0600", "P0602", "P0300"}},
      {"restore, quit before the start: first pass and the DI assignment",
       paramtransfer::WriteOrderForm::kRestore, 0, {0x1A00, 0x050C, 0x0300}, {},
       {"P0601", "P0600", "P1A00", "P0512", "P0602"}},
      {"restore, quit after P0601", paramtransfer::WriteOrderForm::kRestore, 3, {0x1A00, 0x050C, 0x0601, 0x0300},
       {"P0601"}, {"P0600", "P1A00", "P0512", "P0602"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_sim.ClearRequestLog();
    CThread worker;
    if (c.quitAfter == 0) worker.SetQuit();
    paramtransfer::Callbacks cb;
    cb.progress = [&](int position) {
      if (position == c.quitAfter) worker.SetQuit();
    };
    const paramtransfer::Result r = paramtransfer::WriteList(&worker, *m_sys, list, cb, c.form);
    std::vector<uint16_t> written = WrittenAddresses();  // a refused write may be tried again
    written.erase(std::unique(written.begin(), written.end()), written.end());
    EXPECT_EQ(written, c.written);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.Complete());
    EXPECT_FALSE(r.anyFailed) << "a quit clears the failure flag";
    EXPECT_EQ(r.failedCodes, c.failed) << "the failures stay listed";
    EXPECT_EQ(r.notDone, c.notDone) << "what the stop left out, in the write order";
  }
}

}  // namespace
