// The open-file dialog: Qt's own widget dialog, so it looks and behaves alike on every
// desktop and a test can answer it through its widgets as a user would.
#include "platform/file_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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

OpenFileDialogView ViewOf(QFileDialog& dialog) {
    OpenFileDialogView view;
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
        if (QPushButton* open = buttons->button(QDialogButtonBox::Open)) open->click();
    }
    QTimer::singleShot(0, dialog, [dialog] { Respond(dialog); });
}

// The responder answers once the folder has been read, or after a while if it never is.
void AwaitResponder(QFileDialog& dialog) {
    QPointer<QFileDialog> guarded(&dialog);
    auto asked = std::make_shared<bool>(false);
    auto ask = [guarded, asked] {
        if (std::exchange(*asked, true)) return;
        QTimer::singleShot(0, guarded, [guarded] { Respond(guarded); });
    };
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        // The folders on the way to it load too, and may come first.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [guarded, ask](const QString& path) {
                             if (guarded && QDir(path) == guarded->directory()) ask();
                         });
    }
    QTimer::singleShot(3000, &dialog, ask);
}

}  // namespace

std::string GetOpenFileName(const OpenFileRequest& request) {
    Window* owner = ToWindow(request.owner);
    QFileDialog dialog(owner != nullptr ? owner->widget->window() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!request.title.empty()) dialog.setWindowTitle(QString::fromStdString(request.title));

    QStringList patterns;
    for (const std::string& pattern : request.patterns) patterns << CaseFreePattern(pattern);
    dialog.setNameFilter(QString::fromStdString(request.filterText));
    ApplyPatterns(dialog, patterns);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, patterns] { ApplyPatterns(dialog, patterns); });

    // A file given as the folder opens the folder it lies in; an existing preset name is
    // chosen there, any other stands typed in the name box.
    const QFileInfo folder(QString::fromStdString(request.folder));
    dialog.setDirectory(folder.isFile() ? folder.absolutePath() : folder.absoluteFilePath());
    const QFileInfo preset(QString::fromStdString(request.fileName));
    if (preset.isFile()) {
        dialog.selectFile(preset.absoluteFilePath());
    } else if (auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit")) {
        edit->setText(QString::fromStdString(request.fileName));
    }
    dialog.setWindowModality(Qt::WindowModal);
    dialog.move(request.place.x, request.place.y);
    new OuterPlace(&dialog, QPoint(request.place.x, request.place.y));
    if (Responder()) AwaitResponder(dialog);
    // Sizes settled before the window exists go to the windowing system along with it.
    if (QLayout* layout = dialog.layout()) layout->activate();

    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

void SetOpenFileResponder(std::function<OpenFileAnswer(const OpenFileDialogView&)> responder) {
    Responder() = std::move(responder);
}
