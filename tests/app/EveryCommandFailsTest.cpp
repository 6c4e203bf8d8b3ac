#include "RunningProgram.h"

#include "AboutForm.h"
#include "AislesPage.h"
#include "CatalogueItemsPage.h"
#include "CopyShopForm.h"
#include "FaultInjection.h"
#include "FloorplanPanel.h"
#include "FloorplanView.h"
#include "GlyphBitButton.h"
#include "OptDetailsForm.h"
#include "OptimizeForm.h"
#include "PickAisleForm.h"
#include "PrefsForm.h"
#include "QrCodeDialog.h"
#include "ResizeHandle.h"
#include "SearchBox.h"
#include "SequencePanel.h"
#include "ShoppingListPage.h"
#include "ShoppingQuery.h"
#include "TaggedComboBox.h"
#include "TaggedListBox.h"
#include "ThemedDBGrid.h"
#include "UploadDBForm.h"
#include "UploadProgressForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolBar>

using engine::FaultInjection;

// How the table layer fails: the command's first statement, or every statement naming its table.
enum class Fault { NextStatement, TouchedTable };

// Every command of the program, run once while the table layer fails: the error box shows the engine's
// message, the program goes on, the tables are unchanged, and the same command then works.
class EveryCommandFails : public RunningProgram,
                          public ::testing::WithParamInterface<std::tuple<int, Fault>> {
public:
    using RunningProgram::aislesPage;
    using RunningProgram::clickSubTab;
    using RunningProgram::dragList;

    void TearDown() override {
        FaultInjection::disarm(); // also when a step stopped the test early
        RunningProgram::TearDown();
    }
    MainWindow& window() { return *window_; }
    void answerText(const char* text) { dialogs_.setNextAnswer(QString::fromUtf8(text)); }
    void answerText(const QString& text) { dialogs_.setNextAnswer(text); }
    QString exportFile() const { return temp_.file(QStringLiteral("list.html")); }
    // The next print dialog is accepted with a PDF file as the printer.
    void printToFile() {
        window_->printer().setOutputFormat(QPrinter::PdfFormat);
        window_->printer().setOutputFileName(temp_.file(QStringLiteral("report.pdf")));
        dialogs_.setNextAnswer(true);
    }
    // Drags on the floor plan with the mouse.
    void dragOnPlan(QPoint from, QPoint to) {
        QTest::mousePress(plan(), Qt::LeftButton, {}, from);
        QTest::mouseMove(plan(), (from + to) / 2);
        QTest::mouseMove(plan(), to);
        QTest::mouseRelease(plan(), Qt::LeftButton, {}, to);
    }

    // Called by a command just before its decisive event; what comes before it only gets the page ready.
    void arm() {
        if (armed_ || rerun_)
            return;
        armed_ = true;
        before_ = contents();
        messages_.clear();
        if (fault_ == Fault::NextStatement)
            FaultInjection::failNextStatements(1);
        else if (table_)
            FaultInjection::failTable(QLatin1String(table_));
    }

    // Steps the commands are made of: events where the user makes them.
    void tab(int page) { clickTab(page); }
    void menu(const char* name) {
        QAction* action = window_->menuAction(QLatin1String(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        fromEventLoop([action] { action->trigger(); });
    }
    // Opens a menu of the menu bar, which runs its opening hook, and closes it again.
    void openMenu(const char* name) {
        auto* m = window_->findChild<QMenu*>(QLatin1String(name));
        ASSERT_TRUE(m);
        fromEventLoop([m, this] { m->popup(window_->mapToGlobal(QPoint(10, 10))); });
        m->hide();
    }
    void click(const char* name) {
        auto* b = window_->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(b) << name;
        clickButton(b);
    }
    void tool(QAction* action) {
        auto* bar = aislesPage().FloorplanToolBar;
        QWidget* b = bar->widgetForAction(action);
        ASSERT_TRUE(b) << action->objectName().toStdString();
        clickButton(b);
    }
    // A popup menu opened, then one of its entries chosen from the event loop.
    void popup(QMenu* menu, const char* name) {
        fromEventLoop([=] { emit menu->aboutToShow(); });
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                action = a;
        ASSERT_TRUE(action && action->isEnabled()) << name;
        fromEventLoop([action] { action->trigger(); });
    }
    void row(const char* view, int r, Qt::KeyboardModifiers modifiers = {}) {
        auto* v = window_->findChild<QAbstractItemView*>(QLatin1String(view));
        ASSERT_TRUE(v) << view;
        clickRow(v, r, modifiers);
    }
    void title(const char* gridName, int column) {
        ui::ThemedDBGrid* g = grid(gridName);
        QHeaderView* header = g->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    void type(const char* edit, const char* text) {
        auto* e = window_->findChild<QLineEdit*>(QLatin1String(edit));
        ASSERT_TRUE(e) << edit;
        e->selectAll();
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
    // Words typed into a page's search box, told to the list as the typing pauses.
    void search(const char* box, const char* text) {
        auto* b = window_->findChild<ui::SearchBox*>(QLatin1String(box));
        ASSERT_TRUE(b) << box;
        b->reset();
        QTest::keyClicks(b, QString::fromUtf8(text));
        arm();
        fromEventLoop([b] { b->flush(); });
    }
    // Types into a cell of the shopping list and ends with Enter, as the user edits it.
    void cell(int r, int column, const char* text) {
        ui::ThemedDBGrid* g = listPage().grid();
        g->setFocus();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(r, column)).center());
        const QString t = QString::fromUtf8(text);
        QTest::keyClick(g, t.at(0).toLatin1());
        auto* editor = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        ASSERT_TRUE(editor) << "no cell editor opened";
        QTest::keyClicks(editor, t.mid(1));
        arm();
        QTest::keyClick(editor, Qt::Key_Return);
    }
    void aisleShop(int r) {
        TaggedComboBox* combo = aislesPage().AislesShopCombo;
        combo->setFocus();
        while (combo->currentIndex() < r)
            QTest::keyClick(combo, Qt::Key_Down);
    }
    // The Aisles page of Corner Market on one of its sub-pages.
    void aisles(int subPage) {
        tab(MainWindow::AislePageIndex);
        aisleShop(0);
        if (aislesPage().PageControl2->currentIndex() != subPage)
            clickSubTab(aislesPage(), subPage);
    }
    // The list of unplaced aisles beside the floor plan, opened from the toolbar.
    void pickList() {
        if (!aislesPage().PickAisle->isVisible())
            tool(aislesPage().FPAddAisleBtn);
        ASSERT_TRUE(aislesPage().PickAisle->isVisible());
    }
    // An entry of the floor plan's popup menu, opened with a right click on the plan.
    void planPopup(const char* name, QPoint at) {
        QTest::mouseClick(plan(), Qt::RightButton, {}, at);
        QMenu* menu = aislesPage().FloorplanPopup;
        QAction* action = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name))
                action = a;
        ASSERT_TRUE(action && action->isEnabled()) << name;
        arm();
        fromEventLoop([action] { action->trigger(); });
        menu->hide();
    }
    // A key pressed in a sequence list with one row selected.
    void sequenceKey(TaggedListBox* list, int r, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        ASSERT_TRUE(list->item(r)) << "no row " << r;
        list->clearSelection();
        list->setCurrentRow(r);
        arm();
        QTest::keyClick(list, key, modifiers);
    }
    void planKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(plan(), key, modifiers);
    }
    // Drags a corner handle of the one selected aisle.
    void resizeAisle(QPoint by) {
        ResizeHandle* corner = plan()->handle(ShopAisles::Handle::BottomRight);
        ASSERT_TRUE(corner->isVisible());
        arm();
        QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(corner, QPoint(3, 3) + by);
        QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(3, 3) + by);
    }
    // Optimize with details, then Undo in the results.
    void undoFromResults() {
        dialog<OptimizeForm>(
            [this](OptimizeForm& form) {
                form.DetailsCB->setChecked(true);
                dialog<OptDetailsForm>(
                    [this](OptDetailsForm& d) {
                        arm();
                        QTest::mouseClick(d.UndoBtn, Qt::LeftButton);
                    },
                    [](OptDetailsForm& d) { QTest::mouseClick(d.CloseBtn, Qt::LeftButton); });
                QTest::mouseClick(form.OptimizeBtn, Qt::LeftButton);
            },
            [](OptimizeForm& form) { QTest::mouseClick(form.CancelBtn, Qt::LeftButton); });
        menu("Analyseshoppinglist1");
    }
    SequencePanel& sequence() { return *aislesPage().SequenceTabSheet; }
    FloorplanView* plan() { return aislesPage().FloorTabSheet->FloorPlan; }
    ShoppingListPage& listPage() {
        return *dynamic_cast<ShoppingListPage*>(window_->page(MainWindow::ListPageIndex));
    }
    // The shopping list of Corner Market.
    void list() {
        tab(MainWindow::ListPageIndex);
        if (listPage().ShopsLB->selectedItems().isEmpty())
            row("ShopsLB", 0);
    }
    // Answers the next dialog: the step, then Cancel/Close if the dialog is still open (it stays open when
    // its command failed).
    template <typename Dialog>
    void dialog(std::function<void(Dialog&)> step, std::function<void(Dialog&)> close) {
        whenModal([step, close](QWidget* w) {
            auto* d = qobject_cast<Dialog*>(w);
            ASSERT_TRUE(d);
            step(*d);
            if (d->isVisible())
                close(*d);
        });
    }
    // Optimize from the Tools menu; `decisive`: the fault is armed for the run (else for what follows).
    void optimize(bool details, bool decisive = true) {
        dialog<OptimizeForm>(
            [this, details, decisive](OptimizeForm& form) {
                form.DetailsCB->setChecked(details);
                if (details)
                    dialog<OptDetailsForm>(
                        [](OptDetailsForm& d) { QTest::mouseClick(d.CloseBtn, Qt::LeftButton); },
                        [](OptDetailsForm& d) { d.reject(); });
                if (decisive)
                    arm();
                QTest::mouseClick(form.OptimizeBtn, Qt::LeftButton);
            },
            [](OptimizeForm& form) { QTest::mouseClick(form.CancelBtn, Qt::LeftButton); });
        menu("Analyseshoppinglist1");
    }
    void copyShop(bool items, bool aisles, bool plan) {
        dialog<CopyShopForm>(
            [=, this](CopyShopForm& form) {
                form.OldShopCombo->setCurrentIndex(0);
                form.NewNameEdit->setText(QStringLiteral("Branch"));
                form.ItemsCB->setChecked(items);
                form.AislesCB->setChecked(aisles);
                form.FloorPlanCB->setChecked(plan);
                arm();
                QTest::mouseClick(form.CopyBtn, Qt::LeftButton);
            },
            [](CopyShopForm& form) { QTest::mouseClick(form.BitBtn3, Qt::LeftButton); });
        menu("Copyshop1");
    }
    // The newest archive in the backup folder, for the restore's file dialog.
    QString newestBackup() const {
        const QDir folder(window_->dialogs().options->BackupFolderEdit->text());
        const QFileInfoList zips = folder.entryInfoList({QStringLiteral("*.zip")}, QDir::Files, QDir::Time);
        return zips.isEmpty() ? QString() : zips.first().filePath();
    }
    // A version-1 data file with one category and nothing else, for the import's file dialog.
    QString v1File() const {
        const QString path = temp_.sub(QStringLiteral("v1")) + QStringLiteral("/shopping.dat");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray("\x08GrocelleRSVD\x01\x00\x03Veg\x00\x00\x00\x00\x00\x00", 25));
        return path;
    }
    // Upload to support, to a port on this machine where nothing listens: the tables are closed for the
    // packing and opened again afterwards.
    void uploadToSupport() {
        qputenv("GROCELLE_SUPPORT_FTP", "ftp://grocelle:secret@127.0.0.1:9/");
        dialog<UploadDBForm>(
            [this](UploadDBForm& form) {
                form.UsernameEdit->setText(QStringLiteral("Ann"));
                form.Email1Edit->setText(QStringLiteral("ann@example.org"));
                form.Email2Edit->setText(QStringLiteral("ann@example.org"));
                form.DescMemo->setPlainText(QStringLiteral("Totals"));
                closeUploadProgress();
                arm();
                QTest::mouseClick(form.UploadBtn, Qt::LeftButton);
            },
            [](UploadDBForm& form) { form.reject(); });
        menu("UploadDataItem");
    }
    void closeUploadProgress() {
        whenModal([this](QWidget* w) {
            auto* progress = qobject_cast<UploadProgressForm*>(w);
            ASSERT_TRUE(progress);
            if (!progress->isWorking() && progress->AbortBtn->text() == QStringLiteral("&Close"))
                QTest::mouseClick(progress->AbortBtn, Qt::LeftButton);
            else
                closeUploadProgress();
        });
    }
    // The shopping list's QR code, shown and closed.
    void qrCode() {
        dialog<QrCodeDialog>([](QrCodeDialog& d) { QTest::mouseClick(d.CloseBtn, Qt::LeftButton); },
                             [](QrCodeDialog& d) { d.reject(); });
        arm();
        click("QrCodeBtn");
    }
    // Options: the first language after ANSI chosen with the keyboard.
    void language() {
        dialog<PrefsForm>(
            [this](PrefsForm& form) {
                arm();
                form.LocaleLB->setFocus();
                QTest::keyClick(form.LocaleLB, Qt::Key_Down);
                QTest::mouseClick(form.CloseBtn, Qt::LeftButton);
            },
            [](PrefsForm& form) { form.reject(); });
        menu("OptionsItem");
    }

    // Runs a command under the fault and checks what it left.
    struct Command {
        const char* name;
        const char* control; // the menu entry, button or action it covers; nullptr for events on data
        const char* table;   // the table the command works on; nullptr when it works on none
        void (*run)(EveryCommandFails&);
        bool endsProgram = false; // the command closes the main window when it succeeds
        // Rows the command's failure rule keeps when its table fails after other tables were written, as
        // "Table:row" separated by ';' (new rows come last in their table).
        const char* keptWhenTableFails = nullptr;
        // The command's first statements belong to a core that works on the table files and words their
        // failure in its own message (its own tests cover that): only the failure of its table is run here.
        bool filesFirst = false;
    };
    void check(const Command& command, Fault fault);

private:
    Fault fault_ = Fault::NextStatement;
    const char* table_ = nullptr;
    bool armed_ = false;
    bool rerun_ = false;
    QString before_;
};

using T = EveryCommandFails;
using P = MainWindow::PageIndex;

// One line a command. A command arms the fault just before its decisive event (arm()); a handler added
// later is covered by adding its line here.
// clang-format off
static const T::Command kCommands[] = {
    // Page changes.
    {"ShowItemsPage", nullptr, "Items", [](T& t) { t.arm(); t.tab(P::ItemsPageIndex); }},
    {"ShowCategoriesPage", nullptr, "Categories", [](T& t) { t.arm(); t.tab(P::CatPageIndex); }},
    {"ShowShopsPage", nullptr, "Shops", [](T& t) { t.arm(); t.tab(P::ShopsPageIndex); }},
    {"ShowAislesPage", nullptr, "Shops", [](T& t) { t.arm(); t.tab(P::AislePageIndex); }},
    {"ShowListPage", nullptr, "Items", [](T& t) { t.tab(P::ShopsPageIndex); t.arm(); t.tab(P::ListPageIndex); }},
    {"LeaveAislesFloorplan", nullptr, "Aisles", [](T& t) { t.aisles(0); t.arm(); t.tab(P::ItemsPageIndex); }},
    // File menu.
    {"PrintSetup", "PrintSetupItem", nullptr, [](T& t) { t.arm(); t.menu("PrintSetupItem"); }},
    {"PrintFloorplan", "PrintFloorplanItem", "Shops", [](T& t) { t.arm(); t.menu("PrintFloorplanItem"); }},
    {"OpenPrintMenuOnAisles", "PrintMenu", "Aisles", [](T& t) { t.aisles(0); t.arm(); t.openMenu("PrintMenu"); }},
    {"PrintFridgeList", "PrintFridgeItem", "Products", [](T& t) { t.printToFile(); t.arm(); t.menu("PrintFridgeItem"); }},
    {"PrintShoppingList", "PrintShoppingItem", "Items", [](T& t) { t.printToFile(); t.arm(); t.menu("PrintShoppingItem"); }},
    {"PrintMasterItemList", "PrintMasterItem", "Items", [](T& t) { t.printToFile(); t.arm(); t.menu("PrintMasterItem"); }},
    {"PrintShoppingListButton", "PrintBtn", "Items", [](T& t) { t.list(); t.printToFile(); t.arm(); t.click("PrintBtn"); }},
    {"PrintPriceForm", "PrintPriceFormItem", "Shops", [](T& t) { t.printToFile(); t.arm(); t.menu("PrintPriceFormItem"); }},
    {"Exit", "ExitItem", nullptr, [](T& t) { t.list(); t.arm(); t.menu("ExitItem"); }, true},
    {"CheckRepair", "CheckRepairItem", "Items", [](T& t) { t.list(); t.arm(); t.menu("CheckRepairItem"); }, false, nullptr, true},
    {"Backup", "BackupItem", "Items", [](T& t) { t.list(); t.arm(); t.menu("BackupItem"); }},
    {"Restore", "RestoreItem", "Items", [](T& t) { t.list(); t.menu("BackupItem"); t.answerText(t.newestBackup()); t.arm(); t.menu("RestoreItem"); }, false, nullptr, true},
    {"ImportV1", "ImportV1Item", "Items", [](T& t) { t.list(); t.answerText(t.v1File()); t.arm(); t.menu("ImportV1Item"); }},
    {"ExportShoppingList", "ExportShoppingListItem", "Items", [](T& t) { t.list(); t.answerText(t.exportFile()); t.arm(); t.menu("ExportShoppingListItem"); }},
    // Help menu.
    {"UploadToSupport", "UploadDataItem", "Items", [](T& t) { t.list(); t.uploadToSupport(); }},
    // Edit menu.
    {"EditShoppingList", "Shoppinglist2", "Items", [](T& t) { t.tab(P::CatPageIndex); t.arm(); t.menu("Shoppinglist2"); }},
    {"EditPrices", "Prices1", "Items", [](T& t) { t.list(); t.arm(); t.menu("Prices1"); }},
    {"CopyShoppingList", "CopyShoppingListItem", "Items", [](T& t) { t.list(); t.arm(); t.menu("CopyShoppingListItem"); }},
    {"EditItems", "EditItemsItem", "Items", [](T& t) { t.arm(); t.menu("EditItemsItem"); }},
    {"EditCategories", "EditCatItem", "Categories", [](T& t) { t.arm(); t.menu("EditCatItem"); }},
    {"EditShops", "EditShopsItem", "Shops", [](T& t) { t.arm(); t.menu("EditShopsItem"); }},
    {"EditAisles", "EditAislesItem", "Shops", [](T& t) { t.arm(); t.menu("EditAislesItem"); }},
    // Tools menu.
    {"OpenToolsMenuOnAisles", "ToolsMenu", "Aisles", [](T& t) { t.aisles(0); t.arm(); t.openMenu("ToolsMenu"); }},
    {"OptimizeWithDetails", "Analyseshoppinglist1", "Items", [](T& t) { t.list(); t.optimize(true); }},
    {"OptimizeSummaryOnly", "DetailsCB", "Items", [](T& t) { t.list(); t.optimize(false); }},
    {"UndoOptimization", "Undooptimization1", "Items", [](T& t) { t.list(); t.optimize(false, false); t.arm(); t.menu("Undooptimization1"); }},
    {"OptimizeUndoFromResults", nullptr, "Items", [](T& t) { t.list(); t.undoFromResults(); }},
    {"DeleteUnusedProducts", "Deleteunusedproducts1", "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.menu("Deleteunusedproducts1"); }},
    {"CopyShopWithEverything", "Copyshop1", "Aisles", [](T& t) { t.copyShop(true, true, true); }},
    {"CopyShopWithItems", nullptr, "Items", [](T& t) { t.copyShop(true, false, false); }},
    {"CopyShopWithItemsLogFails", nullptr, "PriceLog", [](T& t) { t.copyShop(true, false, false); }},
    {"CopyShopAlone", nullptr, "Shops", [](T& t) { t.copyShop(false, false, false); }},
    {"ChangeLanguage", "OptionsItem", "Items", [](T& t) { t.tab(P::CatPageIndex); t.language(); }},
    // Help menu: help windows, the updater, web pages and the About box touch no table.
    {"HelpContents", "HelpContentsItem", nullptr, [](T& t) { t.arm(); t.menu("HelpContentsItem"); }},
    {"HelpSearch", "HelpSearchItem", nullptr, [](T& t) { t.arm(); t.menu("HelpSearchItem"); }},
    {"UsingHelp", "UsingHelpItem", nullptr, [](T& t) { t.arm(); t.menu("UsingHelpItem"); }},
    {"GettingStarted", "GettingStartedItem", nullptr, [](T& t) { t.arm(); t.menu("GettingStartedItem"); }},
    {"CheckForUpdates", "CheckUpdatesItem", nullptr, [](T& t) { t.arm(); t.menu("CheckUpdatesItem"); }},
    {"WebSite", "WebSiteItem", nullptr, [](T& t) { t.arm(); t.menu("WebSiteItem"); }},
    {"SupportForum", "SupportForumItem", nullptr, [](T& t) { t.arm(); t.menu("SupportForumItem"); }},
    {"OtherProducts", "OtherProductsItem", nullptr, [](T& t) { t.arm(); t.menu("OtherProductsItem"); }},
    {"About", "AboutItem", nullptr, [](T& t) { t.dialog<help::AboutForm>([&t](help::AboutForm& f) { t.arm(); QTest::mouseClick(f.WebSiteBtn, Qt::LeftButton); QTest::mouseClick(f.OKBtn, Qt::LeftButton); }, [](help::AboutForm& f) { f.reject(); }); t.menu("AboutItem"); }},
    // Shopping list page.
    {"ListChooseShop", "ShopsLB", "Items", [](T& t) { t.tab(P::ListPageIndex); t.arm(); t.row("ShopsLB", 0); }},
    {"ListAllShops", "AllShopsBtn", "Items", [](T& t) { t.list(); t.arm(); t.click("AllShopsBtn"); }},
    {"ListAllItems", "AllItemsCB", "Items", [](T& t) { t.list(); t.arm(); t.click("AllItemsCB"); }},
    {"ListPriceMode", "PriceRB", "Items", [](T& t) { t.list(); t.arm(); t.click("PriceRB"); }},
    {"ListQuantityMode", "QuantityRB", "Items", [](T& t) { t.list(); t.click("PriceRB"); t.arm(); t.click("QuantityRB"); }},
    {"ListClear", "ListClearBtn", "Items", [](T& t) { t.list(); t.arm(); t.click("ListClearBtn"); }},
    {"ListSort", nullptr, "Items", [](T& t) { t.list(); t.arm(); t.title("ShoppingGrid", ShoppingQuery::BrandColumn); }},
    {"ListQuantityCell", nullptr, "Items", [](T& t) { t.list(); t.cell(0, ShoppingQuery::QtyColumn, "7"); }},
    {"ListPriceCell", nullptr, "Items", [](T& t) { t.list(); t.click("PriceRB"); t.cell(0, ShoppingQuery::PriceColumn, "3.5"); }},
    {"ListPriceCellLogFails", nullptr, "PriceLog", [](T& t) { t.list(); t.click("PriceRB"); t.cell(0, ShoppingQuery::PriceColumn, "3.5"); }},
    {"ListCopyButton", "CopyListBtn", "Items", [](T& t) { t.list(); t.arm(); t.click("CopyListBtn"); }},
    {"ListQrCode", "QrCodeBtn", "Items", [](T& t) { t.list(); t.qrCode(); }},
    {"ListSearch", "ListSearch", "Items", [](T& t) { t.list(); t.search("ListSearch", "milk"); }},
    {"ListEditThisItem", "SLPopEdititem1", "Items", [](T& t) { t.list(); t.row("ShoppingGrid", 1); t.arm(); t.popup(t.window().findChild<QMenu*>("ShoppingListPopup"), "SLPopEdititem1" ); }},
    // Items page.
    {"ItemsPickItem", nullptr, "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.row("ItemsGrid", 2); }},
    {"ItemsPickCategory", nullptr, "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.row("ItemsCatGrid", 1); }},
    {"ItemsPickProductType", nullptr, nullptr, [](T& t) { t.tab(P::ItemsPageIndex); t.row("ItemsCatGrid", 1); t.arm(); t.row("ItemsProdGrid", 1); }},
    {"ItemsPickShop", nullptr, nullptr, [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.row("ItemsShopGrid", 1); }},
    {"ItemsSort", nullptr, "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.title("ItemsGrid", 2); }},
    {"ItemsAdd", "ItemsAddBtn", "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsBrandEdit", "New"); t.arm(); t.click("ItemsAddBtn"); }},
    {"ItemsAddNewTypes", nullptr, "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsCatEdit", "Frozen"); t.type("ItemsProdEdit", "Peas"); t.arm(); t.click("ItemsAddBtn"); }},
    {"ItemsAddNewTypesItemFails", nullptr, "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsCatEdit", "Frozen"); t.type("ItemsProdEdit", "Peas"); t.arm(); t.click("ItemsAddBtn"); }, false, "Categories:4|Frozen;Products:5|Peas|g|4"},
    {"ItemsChange", "ItemsChangeBtn", "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsPriceEdit", "9.99"); t.arm(); t.click("ItemsChangeBtn"); }},
    {"ItemsChangePriceLogFails", nullptr, "PriceLog", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsPriceEdit", "9.99"); t.arm(); t.click("ItemsChangeBtn"); }},
    {"ItemsChangeNewTypesItemFails", nullptr, "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.type("ItemsCatEdit", "Frozen"); t.type("ItemsProdEdit", "Peas"); t.arm(); t.click("ItemsChangeBtn"); }, false, "Categories:4|Frozen;Products:5|Peas|g|4"},
    {"ItemsSearch", "ItemsSearch", "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.search("ItemsSearch", "milk"); }},
    {"ItemsDelete", "ItemsDelBtn", "Items", [](T& t) { t.tab(P::ItemsPageIndex); t.arm(); t.click("ItemsDelBtn"); }},
    {"ProductTypeDelete", "ProdPopupDelete", "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.row("ItemsProdGrid", 0); t.arm(); t.popup(t.window().findChild<QMenu*>("ProdGridPopup"), "ProdPopupDelete" ); }},
    {"ProductTypeRename", "ProdPopupRename", "Products", [](T& t) { t.tab(P::ItemsPageIndex); t.answerText("Skimmed"); t.arm(); t.popup(t.window().findChild<QMenu*>("ProdGridPopup"), "ProdPopupRename" ); }},
    // Categories page.
    {"CategoriesPick", nullptr, nullptr, [](T& t) { t.tab(P::CatPageIndex); t.arm(); t.row("CatGrid", 1); }},
    {"CategoriesAdd", "CatAddBtn", "Categories", [](T& t) { t.tab(P::CatPageIndex); t.type("CatCatEdit", "Frozen"); t.arm(); t.click("CatAddBtn"); }},
    {"CategoriesChange", "CatChangeBtn", "Categories", [](T& t) { t.tab(P::CatPageIndex); t.type("CatCatEdit", "Chilled"); t.arm(); t.click("CatChangeBtn"); }},
    {"CategoriesSearch", "CatSearch", "Categories", [](T& t) { t.tab(P::CatPageIndex); t.search("CatSearch", "dairy"); }},
    {"CategoriesDeleteMany", "CatDelBtn", "Aisles", [](T& t) { t.tab(P::CatPageIndex); t.row("CatGrid", 0); t.row("CatGrid", 1, Qt::ControlModifier); t.arm(); t.click("CatDelBtn"); }},
    // Shops page.
    {"ShopsPick", nullptr, nullptr, [](T& t) { t.tab(P::ShopsPageIndex); t.arm(); t.row("ShopGrid", 1); }},
    {"ShopsAdd", "ShopAddBtn", "Shops", [](T& t) { t.tab(P::ShopsPageIndex); t.type("ShopNameEdit", "Farm Stall"); t.arm(); t.click("ShopAddBtn"); }},
    {"ShopsChange", "ShopChangeBtn", "Shops", [](T& t) { t.tab(P::ShopsPageIndex); t.type("ShopPhoneEdit", "555"); t.arm(); t.click("ShopChangeBtn"); }},
    {"ShopsSearch", "ShopSearch", "Shops", [](T& t) { t.tab(P::ShopsPageIndex); t.search("ShopSearch", "market"); }},
    {"ShopsDelete", "ShopDelBtn", "Items", [](T& t) { t.tab(P::ShopsPageIndex); t.row("ShopGrid", 0); t.arm(); t.click("ShopDelBtn"); }},
    // Aisles page.
    {"AislesChooseShop", "AislesShopCombo", "Aisles", [](T& t) { t.tab(P::AislePageIndex); t.arm(); t.aisleShop(0); }},
    {"AislesToSequence", nullptr, "Aisles", [](T& t) { t.aisles(0); t.arm(); t.clickSubTab(t.aislesPage(), 1); }},
    {"AislesToFloorplan", nullptr, "Aisles", [](T& t) { t.aisles(1); t.arm(); t.clickSubTab(t.aislesPage(), 0); }},
    {"SequenceAdd", nullptr, "Aisles", [](T& t) { t.aisles(1); t.arm(); t.dragList(t.sequence().AisleCatLB, 0, t.sequence().AislesLB, {5, 5}); }},
    {"SequenceReorder", nullptr, "Aisles", [](T& t) { t.aisles(1); t.arm(); t.dragList(t.sequence().AislesLB, 1, t.sequence().AislesLB, {5, 2}); }},
    {"SequenceRemove", nullptr, "Aisles", [](T& t) { t.aisles(1); t.arm(); t.dragList(t.sequence().AislesLB, 0, t.sequence().AisleCatLB, {5, 5}); }},
    {"SequenceSearch", "AisleCatSearch", "Categories", [](T& t) { t.aisles(1); t.search("AisleCatSearch", "a"); }},
    {"SequenceKeyAdd", nullptr, "Aisles", [](T& t) { t.aisles(1); t.sequenceKey(t.sequence().AisleCatLB, 0, Qt::Key_Return); }},
    {"SequenceKeyMoveUp", nullptr, "Aisles", [](T& t) { t.aisles(1); t.sequenceKey(t.sequence().AislesLB, 1, Qt::Key_Up, Qt::AltModifier); }},
    {"SequenceKeyMoveDown", nullptr, "Aisles", [](T& t) { t.aisles(1); t.sequenceKey(t.sequence().AislesLB, 0, Qt::Key_Down, Qt::ControlModifier); }},
    {"SequenceKeyDelete", nullptr, "Aisles", [](T& t) { t.aisles(1); t.sequenceKey(t.sequence().AislesLB, 0, Qt::Key_Delete); }},
    {"FloorplanKeyNextAisle", nullptr, nullptr, [](T& t) { t.aisles(0); t.arm(); t.planKey(Qt::Key_Tab); }},
    {"FloorplanKeyMove", nullptr, nullptr, [](T& t) { t.aisles(0); t.planKey(Qt::Key_Tab); t.arm(); t.planKey(Qt::Key_Right); }},
    {"FloorplanKeyResize", nullptr, nullptr, [](T& t) { t.aisles(0); t.planKey(Qt::Key_Tab); t.arm(); t.planKey(Qt::Key_Down, Qt::ShiftModifier); }},
    {"FloorplanKeyUnplace", nullptr, nullptr, [](T& t) { t.aisles(0); t.planKey(Qt::Key_Tab); t.arm(); t.planKey(Qt::Key_Delete); }},
    {"FloorplanKeyPlaceFromPickList", nullptr, nullptr, [](T& t) { t.aisles(0); t.pickList(); t.sequenceKey(t.aislesPage().PickAisle->AislesLB, 0, Qt::Key_Return); }},
    {"FloorplanAddAllUnplaced", "FPAddAllUnplacedBtn", nullptr, [](T& t) { t.aisles(0); t.arm(); t.tool(t.aislesPage().FPAddAllUnplacedBtn); }},
    {"FloorplanSelectAll", "FPSelectallBtn", nullptr, [](T& t) { t.aisles(0); t.arm(); t.tool(t.aislesPage().FPSelectallBtn); }},
    {"FloorplanMoveAisle", nullptr, nullptr, [](T& t) { t.aisles(0); t.arm(); t.dragOnPlan({30, 30}, {70, 50}); }},
    {"FloorplanResizeAisle", nullptr, nullptr, [](T& t) { t.aisles(0); QTest::mouseClick(t.plan(), Qt::LeftButton, {}, {30, 30}); t.resizeAisle({40, 20}); }},
    {"FloorplanPopupDelete", nullptr, "Aisles", [](T& t) { t.aisles(0); QTest::mouseClick(t.plan(), Qt::LeftButton, {}, {30, 30}); t.planPopup("Deleteselected1", {30, 30}); }},
    {"FloorplanPopupAddAll", nullptr, nullptr, [](T& t) { t.aisles(0); t.planPopup("Addallunplaced1", {200, 200}); }},
    {"FloorplanSetSequence", "FPSeqBeforeBtn", nullptr, [](T& t) { t.aisles(0); QTest::mouseClick(t.plan(), Qt::LeftButton, {}, {30, 30}); t.arm(); t.tool(t.aislesPage().FPSeqBeforeBtn); }},
    {"FloorplanPrint", "FPPrintBtn", "Shops", [](T& t) { t.aisles(0); t.printToFile(); t.arm(); t.tool(t.aislesPage().FPPrintBtn); }},
    {"FloorplanArrows", "FPArrowsBtn", nullptr, [](T& t) { t.aisles(0); t.arm(); t.tool(t.aislesPage().FPArrowsBtn); }},
    {"FloorplanDelete", "FPDeleteBtn", "Aisles", [](T& t) { t.aisles(0); QTest::mouseClick(t.plan(), Qt::LeftButton, {}, {30, 30}); t.arm(); t.tool(t.aislesPage().FPDeleteBtn); }},
    {"FloorplanPlaceFromPickList", "FPAddAisleBtn", nullptr, [](T& t) { t.aisles(0); t.pickList(); t.arm(); t.dragList(t.aislesPage().PickAisle->AislesLB, 0, t.plan(), {200, 200}); }},
};
// clang-format on

void EveryCommandFails::check(const Command& command, Fault fault) {
    startFilled();
    fault_ = fault;
    table_ = command.table;
    command.run(*this);
    ASSERT_TRUE(armed_) << "the command never armed the fault";
    const int failures = FaultInjection::failures();
    FaultInjection::disarm();

    const QString message = FaultInjection::message();
    if (command.table) {
        EXPECT_GT(failures, 0) << "the command never reached " << command.table;
        EXPECT_FALSE(errorTexts().isEmpty()) << "no error box";
        // The layer may name the table it was working on before the message.
        for (const QString& text : errorTexts())
            EXPECT_TRUE(text.endsWith(message)) << text.toStdString();
    } else {
        EXPECT_EQ(failures, 0) << "a command said to work on no table ran a statement";
        EXPECT_EQ(errorTexts(), QStringList());
    }
    // The refused statement left every table as it was, or as the failure rule says.
    QString expected = before_;
    if (fault == Fault::TouchedTable && command.keptWhenTableFails)
        for (const QString& kept : QString::fromUtf8(command.keptWhenTableFails).split(QLatin1Char(';'))) {
            const QString table = kept.section(QLatin1Char(':'), 0, 0);
            const QString row = kept.section(QLatin1Char(':'), 1);
            const int next =
                expected.indexOf(QStringLiteral("\n["), expected.indexOf(QLatin1Char('[') + table));
            expected.insert(next < 0 ? expected.size() : next, QLatin1Char('\n') + row);
        }
    EXPECT_EQ(contents(), expected);
    if (command.endsProgram && !command.table) {
        EXPECT_FALSE(window_->isVisible());
        return;
    }
    EXPECT_TRUE(window_->isVisible());
    if (!command.table)
        return; // the run above was one without any failure

    // The program goes on: the same command now works.
    rerun_ = true;
    messages_.clear();
    command.run(*this);
    EXPECT_EQ(errorTexts(), QStringList()) << "the command failed again without a fault";
}

TEST_P(EveryCommandFails, ShowsTheEnginesMessageAndKeepsTheData) {
    const auto [index, fault] = GetParam();
    check(kCommands[index], fault);
}

INSTANTIATE_TEST_SUITE_P(AllCommands, EveryCommandFails, ::testing::ValuesIn([] {
                             // A command on no table has nothing to fail but its first statement, which it
                             // must not have.
                             std::vector<std::tuple<int, Fault>> cases;
                             for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i) {
                                 if (!kCommands[i].filesFirst)
                                     cases.emplace_back(i, Fault::NextStatement);
                                 if (kCommands[i].table)
                                     cases.emplace_back(i, Fault::TouchedTable);
                             }
                             return cases;
                         }()),
                         [](const ::testing::TestParamInfo<std::tuple<int, Fault>>& info) {
                             return std::string(kCommands[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) == Fault::NextStatement ? "_NextStatement"
                                                                                     : "_TouchedTable");
                         });

// The table above is the program's list of commands: every enabled menu entry, page button and floor plan
// tool of the running program must be in it.
TEST_F(RunningProgram, EveryEnabledControlIsInTheCommandTable) {
    MainWindow& main = startFilled();
    QSet<QString> listed;
    for (const auto& command : kCommands)
        if (command.control)
            listed << QLatin1String(command.control);
    QStringList missing;
    const auto need = [&](const QString& name) {
        if (!name.isEmpty() && !listed.contains(name) && !missing.contains(name))
            missing << name;
    };
    for (QAction* top : main.menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions()) {
                if (QMenu* sub = a->menu()) {
                    for (QAction* s : sub->actions())
                        if (!s->isSeparator() && s->isEnabled())
                            need(s->objectName());
                } else if (!a->isSeparator() && a->isEnabled()) {
                    need(a->objectName());
                }
            }
    for (QMenu* popup :
         {main.findChild<QMenu*>("ProdGridPopup"), main.findChild<QMenu*>("ShoppingListPopup")}) {
        emit popup->aboutToShow();
        for (QAction* a : popup->actions())
            if (a->isEnabled())
                need(a->objectName());
    }
    // Every page with its data shown, the floor plan with all its aisles selected.
    for (int page = MainWindow::ItemsPageIndex; page <= MainWindow::PageCount; ++page) {
        clickTab(page % MainWindow::PageCount);
        for (QAbstractButton* b : main.page(page % MainWindow::PageCount)->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->isVisible())
                need(b->objectName());
    }
    clickTab(MainWindow::AislePageIndex);
    AislesPage& aisles = aislesPage();
    aisles.AislesShopCombo->setFocus();
    QTest::keyClick(aisles.AislesShopCombo, Qt::Key_Down);
    need(aisles.AislesShopCombo->objectName());
    aisles.FPSelectallBtn->trigger();
    for (QAction* a : aisles.FloorplanToolBar->actions())
        if (a->isEnabled())
            need(a->objectName());
    EXPECT_EQ(missing, QStringList()) << "commands without a line in the table";
}
