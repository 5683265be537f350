// The file dialogs: the desktop's own chooser where Qt's platform theme offers one (the portal,
// GTK), else Qt's own widget dialog, whose columns are widened to their texts. A test answers
// Qt's own through its widgets as a user would.
#include "platform/file_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

#include "platform/qt/qt_window.h"

namespace {

std::function<OpenFileAnswer(const OpenFileDialogView&)>& Responder() {
    static std::function<OpenFileAnswer(const OpenFileDialogView&)> responder;
    return responder;
}

// "*.jpg" as "*.[jJ][pP][gG]": the dialog's model then lists the files whatever their case.
QString CaseFreePattern(const std::string& pattern) {
    QString result;
    for (const QChar c : QString::fromStdString(pattern)) {
        if (c.isLetter() && c.toLower() != c.toUpper()) {
            result += u'[';
            result += c.toLower();
            result += c.toUpper();
            result += u']';
        } else {
            result += c;
        }
    }
    return result;
}

// Qt reads a filter's patterns from its text; the text asked for is shown as it is, and the
// dialog filters on the patterns given beside it instead.
void ApplyPatterns(QFileDialog& dialog, const QStringList& patterns) {
    if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters(patterns);
}

// The frame is known only once the window manager has put it around the dialog: moves the
// dialog's outer corner to its place then.
class OuterPlace : public QObject {
  public:
    OuterPlace(QWidget* dialog, QPoint place) : QObject(dialog), place_(place) {
        dialog->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            auto* widget = static_cast<QWidget*>(object);
            if (widget->frameGeometry().topLeft() != place_) widget->move(place_);
        }
        return false;
    }

  private:
    QPoint place_;
    bool done_ = false;
};

// The columns of the detail view, each as wide as its widest text, and the dialog widened to
// show them all where the screen has room: cut short, "Windows BMP image" read "Win...age".
void WidenColumns(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (tree == nullptr || tree->model() == nullptr) return;
    QHeaderView* header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        if (!header->isSectionHidden(column)) tree->resizeColumnToContents(column);
    }
    const int missing = header->length() - tree->viewport()->width();
    if (missing <= 0) return;
    const QScreen* screen = dialog.screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() : dialog.width();
    dialog.resize(std::min(dialog.width() + missing, std::max(room, dialog.width())),
                  dialog.height());
}

// The columns whose text the detail view cuts short.
std::vector<std::string> CutColumns(QFileDialog& dialog) {
    std::vector<std::string> cut;
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (tree == nullptr || tree->model() == nullptr) return cut;
    QHeaderView* header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const int needed =
            std::max(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column),
                     header->sectionSizeHint(column));
        if (header->sectionSize(column) < needed) {
            cut.push_back(
                tree->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        }
    }
    return cut;
}

OpenFileDialogView ViewOf(QFileDialog& dialog) {
    OpenFileDialogView view;
    view.saving = dialog.acceptMode() == QFileDialog::AcceptSave;
    view.title = dialog.windowTitle().toStdString();
    const QRect outer = dialog.frameGeometry();
    view.outer = {outer.left(), outer.top(), outer.left() + outer.width(),
                  outer.top() + outer.height()};
    view.modalToOwner = dialog.isModal() && dialog.windowModality() == Qt::WindowModal;
    view.ownedByOwner = dialog.parentWidget() != nullptr;
    view.existingFilesOnly = dialog.fileMode() == QFileDialog::ExistingFile;
    view.folder = dialog.directory().absolutePath().toStdString();
    if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) {
        view.nameBox = edit->text().toStdString();
    }
    for (const QString& filter : dialog.nameFilters()) view.filters.push_back(filter.toStdString());
    if (auto* list = dialog.findChild<QListView*>("listView"); list && list->model()) {
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            view.listed.push_back(
                list->model()->index(row, 0, root).data().toString().toStdString());
        }
    }
    view.cutColumns = CutColumns(dialog);
    return view;
}

// Hands the dialog to the responder; a refused name (its warning box closed) asks again.
void Respond(QPointer<QFileDialog> dialog) {
    if (dialog.isNull() || !dialog->isVisible() || !Responder()) return;
    const OpenFileAnswer answer = Responder()(ViewOf(*dialog));
    if (dialog.isNull()) return;
    if (answer.cancel) {
        dialog->reject();
        return;
    }
    if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
        edit->setText(QString::fromStdString(answer.typed));
    }
    QTimer::singleShot(0, dialog, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->reject();
        }
    });
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox")) {
        QPushButton* accept = buttons->button(QDialogButtonBox::Open);
        if (accept == nullptr) accept = buttons->button(QDialogButtonBox::Save);
        if (accept != nullptr) accept->click();
    }
    QTimer::singleShot(0, dialog, [dialog] { Respond(dialog); });
}

// Once the folder has been read (the folders on the way to it load too, and may come first):
// the columns widened, then the responder asked, or after a while if it never is.
void AwaitFolder(QFileDialog& dialog) {
    QPointer<QFileDialog> guarded(&dialog);
    auto asked = std::make_shared<bool>(false);
    auto ask = [guarded, asked] {
        if (!Responder() || std::exchange(*asked, true)) return;
        QTimer::singleShot(0, guarded, [guarded] { Respond(guarded); });
    };
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [guarded, ask](const QString& path) {
                             if (!guarded || QDir(path) != guarded->directory()) return;
                             // The view takes the new rows in after this signal.
                             QTimer::singleShot(0, guarded, [guarded, ask] {
                                 if (guarded) WidenColumns(*guarded);
                                 ask();
                             });
                         });
    }
    QTimer::singleShot(3000, &dialog, ask);
}

// A filter whose text is shown as asked and whose patterns the desktop's chooser reads: Qt
// hands it the words inside the last parentheses, so "(*.bmp, *.jpg)" would give it "*.bmp,".
QString DesktopFilter(const std::string& text, const QStringList& patterns) {
    return QString::fromStdString(text) + QStringLiteral(" (") + patterns.join(u' ') +
           QStringLiteral(")");
}

std::string RunFileDialog(const OpenFileRequest& request, QFileDialog::AcceptMode mode) {
    Window* owner = ToWindow(request.owner);
    QFileDialog dialog(owner != nullptr ? owner->widget->window() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog,
                     !AsksForDesktopDialog(QGuiApplication::platformName().toStdString()));
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!request.defaultSuffix.empty())
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultSuffix));
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));
    // Qt's own widgets exist only where no chooser of the desktop stands in for them.
    auto* nameBox = dialog.findChild<QLineEdit*>("fileNameEdit");
    const bool own = nameBox != nullptr;

    QStringList patterns;
    for (const std::string& pattern : request.patterns) patterns << CaseFreePattern(pattern);
    if (own) {
        dialog.setNameFilter(QString::fromStdString(request.filterText));
        ApplyPatterns(dialog, patterns);
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, patterns] { ApplyPatterns(dialog, patterns); });
    } else {
        dialog.setNameFilter(DesktopFilter(request.filterText, patterns));
    }

    // A file given as the folder opens the folder it lies in; an existing preset name is
    // chosen there, any other stands typed in the name box.
    const QFileInfo folder(QString::fromStdString(request.folder));
    dialog.setDirectory(folder.isFile() ? folder.absolutePath() : folder.absoluteFilePath());
    const QFileInfo preset(QString::fromStdString(request.fileName));
    if (preset.isFile()) {
        dialog.selectFile(preset.absoluteFilePath());
    } else if (own) {
        nameBox->setText(QString::fromStdString(request.fileName));
    } else if (!request.fileName.empty()) {
        dialog.selectFile(QString::fromStdString(request.fileName));
    }
    dialog.setWindowModality(Qt::WindowModal);
    dialog.move(request.place.x, request.place.y);
    new OuterPlace(&dialog, QPoint(request.place.x, request.place.y));
    AwaitFolder(dialog);
    // Sizes settled before the window exists go to the windowing system along with it.
    if (QLayout* layout = dialog.layout()) layout->activate();

    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

}  // namespace

bool AsksForDesktopDialog(const std::string& platformName) {
    // Platforms without a desktop: no chooser to ask, and tests answer Qt's own.
    return platformName != "offscreen" && platformName != "minimal";
}

std::string GetOpenFileName(const OpenFileRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

std::string GetSaveFileName(const OpenFileRequest& request) {
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

void SetOpenFileResponder(std::function<OpenFileAnswer(const OpenFileDialogView&)> responder) {
    Responder() = std::move(responder);
}
