#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "app/CsvOptionBoxes.h"
#include "app/FormFixture.h"

namespace calvenor {
namespace {

using testing::Fixture;
using testing::FormTest;
using testing::WaitUntil;

const char* const kBoxes[] = {"CsvOptionHeaderOnce", "CsvOptionSourceColumn", "CsvOptionUnion",
                              "CsvOptionPad",        "CsvOptionRecords",      "CsvOptionBom"};

TEST_F(FormTest, CsvBoxesSitInFreeSpaceAfterEveryOtherControl) {
  auto form = LoadForm();
  for (const char* name : kBoxes) {
    SCOPED_TRACE(name);
    auto& box = Find<QCheckBox>(*form, name);
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(box.toolTip().isEmpty());
    QWidget* frame = box.parentWidget();
    EXPECT_TRUE(frame->objectName() == "Frame1" || frame->objectName() == "Frame2");
    EXPECT_TRUE(frame->rect().contains(box.geometry()));
    // No other control of its frame is covered, and the frame's own controls are in place.
    for (QWidget* sibling : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (sibling != &box) {
        EXPECT_FALSE(sibling->geometry().intersects(box.geometry())) << sibling->objectName().toStdString();
      }
    }
  }
  EXPECT_EQ(form->size(), QSize(536, 594));
  // The boxes follow the last control of the design in the tab order.
  QWidget* widget = &Find<QWidget>(*form, "PushButton8");
  for (const char* name : kBoxes) {
    widget = widget->nextInFocusChain();
    EXPECT_EQ(widget->objectName().toStdString(), name);
  }
}

TEST_F(FormTest, CsvBoxesAreStoredAndSurviveARestart) {
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"CsvOptionHeaderOnce", "HeaderOnce"},
      {"CsvOptionSourceColumn", "SourceColumn"},
      {"CsvOptionUnion", "Union"},
      {"CsvOptionPad", "Pad"},
      {"CsvOptionRecords", "Records"},
      {"CsvOptionBom", "Bom"}};
  for (const auto& [name, key] : keys) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Stored(key), "<absent>");
    {
      auto form = LoadForm();
      Find<QCheckBox>(*form, name).setChecked(true);
      EXPECT_EQ(Stored(key), "True");
    }
    auto form = LoadForm();
    EXPECT_TRUE(Find<QCheckBox>(*form, name).isChecked());
    Find<QCheckBox>(*form, name).setChecked(false);
    EXPECT_EQ(Stored(key), "False");
  }
}

TEST_F(FormTest, CsvBoxOfTheOtherDirectionIsDisabledNotHidden) {
  Store({{"Pad", "True"}});
  auto form = LoadForm();
  auto enabled = [&] {
    std::vector<bool> states;
    for (const char* name : kBoxes) {
      auto& box = Find<QCheckBox>(*form, name);
      EXPECT_FALSE(box.isHidden());
      states.push_back(box.isEnabled());
    }
    return states;
  };
  EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true}));
  EXPECT_TRUE(Find<QCheckBox>(*form, "CsvOptionPad").isChecked());
  Find<QRadioButton>(*form, "Option2").setChecked(true);
  EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false, true, true, true}));
}

TEST_F(FormTest, JoinWithHeaderOnceNamesADifferingHeaderBeforeDone) {
  const QString a = fixture_.Write(QStringLiteral("in/a.csv"), "id\r\n1\r\n");
  const QString b = fixture_.Write(QStringLiteral("in/b.csv"), "ID\r\n2\r\n");
  const QString out = fixture_.MakeFolder(QStringLiteral("out")) + QLatin1Char('/');
  Store({{"Text2", out.toStdString()}, {"HeaderOnce", "True"}, {"SourceColumn", "True"}});
  auto form = LoadForm();
  bool finished = false;
  QObject::connect(form.get(), &Form1::JoinFinished, [&](JoinResult) { finished = true; });
  form->file_list().Add(a);
  form->file_list().Add(b);
  Find<QPushButton>(*form, "PushButton2").click();
  ASSERT_TRUE(WaitUntil([&] { return finished && !form->WorkPending(); }));
  EXPECT_EQ(dialogs_.shown,
            (std::vector<std::string>{
                "Message: The header of these files differs from the header of " +
                    a.toStdString() + "; it was left out all the same:\n" + b.toStdString() +
                    " (extra: ID; missing: id)\nUnion of headers lines the columns up by name.",
                "Message: Done."}));
  EXPECT_EQ(Fixture::Read(out + QStringLiteral("joined.csv")).toStdString(),
            "file,id\r\na.csv,1\r\nb.csv,2\r\n");
}

}  // namespace
}  // namespace calvenor
