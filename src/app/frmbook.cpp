/*
 * Builds the main window from its parts, runs start-up in a fixed order and puts window events to
 * the parts that decide on them. The constructor only builds and sizes; Form_Load then reads the
 * stored settings, lays out, makes the first task, shows the window and loads the command line's
 * document. The command parts get this window by reference and reach one another through its
 * accessors, so they are made after the widgets. A resize or a show ends in the layout's
 * ControlSize, and a close asks the run first and then the document.
 */
#include "app/frmbook.h"

#include "app/actions.h"
#include "app/booklayout.h"
#include "app/commandstates.h"
#include "app/commandwiring.h"
#include "app/documentcommands.h"
#include "app/options.h"
#include "app/pane.h"
#include "app/previewtaskcommand.h"
#include "app/runscommand.h"
#include "app/runtaskcommand.h"
#include "app/splitbar.h"
#include "app/statusbar.h"
#include "app/toolbar.h"
#include "app/treecommands.h"
#include "app/viewerhooks.h"
#include "viewer/find.h"
#include "viewer/ui/textpane.h"
#include "workspace/ui/tasktreemodel.h"
#include "workspace/ui/tasktreeview.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>

namespace qm {

// Sets the progress bar's bar colour (foreground) or its background colour.
static void ProgressSetColor(QProgressBar* bar, const QColor& colour, bool foreground)
{
    QPalette p = bar->palette();
    p.setColor(foreground ? QPalette::Highlight : QPalette::Base, colour);
    bar->setPalette(p);
}

frmBook::frmBook(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmBook"));
    buildWindow();
    // The size the window returns to from maximized: most of the screen, never more than fits.
    QSize size(1100, 720);
    // With 1000 x 700 pixels available the size becomes 920 x 644; without a primary screen it
    // stays 1100 x 720.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.92);
    resize(size);
}

frmBook::~frmBook()
{
    // The view and the model hold on to the tree, which dies with this object's members.
    delete m_tvMain;
    // The model goes after the view that was built on it, so the view is never left with a deleted
    // model. Deleting a child takes it off its parent's list, so Qt does not delete either one
    // again.
    delete m_model;
}

void frmBook::buildWindow()
{
    m_actions = std::make_unique<BookActions>(this);
    m_actions->buildMenuBar(menuBar());
    m_options = std::make_unique<BookOptions>();

    m_tbMain = new BookToolBar(this);
    m_tbMain->insertAfter(11, m_actions->PreviewTask);
    addToolBar(Qt::TopToolBarArea, m_tbMain);
    // QMainWindow lists this action in its own context menu; hidden, it cannot be used there to
    // switch the toolbar off.
    m_tbMain->toggleViewAction()->setVisible(false);

    m_sbMain = new BookStatusBar(this);
    setStatusBar(m_sbMain);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("workArea"));
    setCentralWidget(central);

    m_model = new TaskTreeModel(m_tree, this);
    m_tvMain = new TaskTreeView(m_model, central);
    m_picSplit = new SplitBar(central);
    m_pane = new BookPane(central);
    m_progress = new QProgressBar(central);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    // A range from 0 to 0 makes the bar show a busy animation until a real range is set.
    m_progress->setRange(0, 0);
    m_progress->hide();
    m_runCancel = new QToolButton(central);
    m_runCancel->setObjectName(QStringLiteral("cmdRunCancel"));
    m_runCancel->setDefaultAction(m_actions->RunCancel);
    m_runCancel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_runCancel->hide();

    m_layout = new BookLayout(*this);
    m_states = std::make_unique<BookCommandStates>(*this);
    m_documents = std::make_unique<DocumentCommands>(*this);
    m_treeCommands = std::make_unique<TreeCommands>(*this);
    m_runTask = std::make_unique<RunTaskCommand>(*this);
    // This constructor connects to runTask().worker() at once, so m_runTask must already be set.
    m_previewTask = std::make_unique<PreviewTaskCommand>(*this);
    m_runs = std::make_unique<RunsCommand>(*this);
    m_viewer = std::make_unique<BookViewer>(*this);

    setMinimumWidth(m_layout->toPixels(kMinWindowWidth));
    WireCommands(*this);
    m_documents->refreshCaption();
}

// Meant for one call after construction, since each call adds a first task. LoadSet precedes
// ControlSize because that first layout already counts with the stored window state; show() then
// lays out again through showEvent.
void frmBook::Form_Load(const QString& commandLine)
{
    ProgressSetColor(m_progress, QColor(0, 100, 233), true);
    m_pane->txtMain()->SetWrap(false);
    m_viewer->LoadSet();
    m_layout->applySplitLimits();
    m_layout->ControlSize();
    TaskNode* first = AddFirstTask(m_tree);
    m_tree.select(first);
    findState().FindDirection = 1;
    m_states->applyStartup();
    show();
    m_tvMain->setFocus();
    m_documents->CommandLineLoad(commandLine.toStdString());
    m_states->applyStartupTreeMenu();
}

TextPane* frmBook::txtMain() const
{
    return m_pane->txtMain();
}

QLabel* frmBook::lbCaption() const
{
    return m_pane->lbCaption();
}

DocumentState& frmBook::doc() const
{
    return m_documents->state();
}

void frmBook::NodeSelection(TaskNode* node)
{
    m_treeCommands->NodeSelection(node);
}

void frmBook::commitTreeEdit()
{
    m_tvMain->commitEdit();
}

// The run is asked before the document, so a close that it refuses never reaches the question
// about unsaved changes.
void frmBook::closeEvent(QCloseEvent* event)
{
    if (!m_runTask->mayClose()) {
        event->ignore();
        return;
    }
    if (m_documents->Form_Unload())
        event->accept();
    else
        event->ignore();
}

void frmBook::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The minimum counts the window with its frame, but resize() takes the width without it. If
    // the minimum came to 234 pixels and the frame to 10, the inner width set would be 224.
    if (!isMinimized() && m_layout->toTwips(frameGeometry().width()) < kMinWindowWidth) {
        const int frame = frameGeometry().width() - width();
        resize(m_layout->toPixels(kMinWindowWidth) - frame, height());
    }
    m_layout->ControlSize();
}

void frmBook::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The layout made before the first show counted with the maximized width the stored state
    // asks for; where the window does not get it (no window manager, or one that refuses), no
    // resize follows, so the parts are placed again for the size the window really has.
    m_layout->ControlSize();
}

} // namespace qm
