/*
 * Keeps the full path of a saved document and shows just its file name in a small painted chip.
 * Changing the path or the open action updates the child widgets in place, while the frame and
 * check are drawn from the current size on each paint.
 */
#include "features/quendra/views/saved_file_chip.h"

#include "design_system/theme/theme.h"
#include "design_system/tokens/colors.h"
#include "design_system/tokens/typography.h"
#include "features/quendra/views/view_parts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
QColor green() { return DornellDesignSystemX::of(nullptr).status().success.strong; }
}

QString fileNameOf(const QString& caminho) {
    // A missing separator gives -1, so without either one cut + 1 is 0 and the whole string stays.
    // For "C:\a/b.docx" the indexes are 2 and 4, which leaves "b.docx".
    const qsizetype cut = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    return caminho.mid(cut + 1);
}

QuendraArquivoSalvo::QuendraArquivoSalvo(QString caminho, std::function<void()> aoAbrir, QWidget* parent)
    : QWidget(parent), m_caminho(std::move(caminho)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 4, 6, 4);  // the check is painted in the left margin
    row->setSpacing(6);
    m_texto = new ElidedText(this);
    m_texto->setFont(Fonts::font({}, 12, 500));
    m_texto->setColor(green());
    m_texto->setText(shownText());
    row->addWidget(m_texto, 1);
    m_abrir = new QuendraTextButton(QuendraTextButton::Kind::text, QStringLiteral("Abrir"), green(), {}, this, 12);
    row->addWidget(m_abrir);
    setOnOpen(std::move(aoAbrir));
}

QString QuendraArquivoSalvo::shownText() const {
    return QStringLiteral("Salvo em Downloads · ") + fileNameOf(m_caminho);
}

void QuendraArquivoSalvo::setPath(const QString& caminho) {
    if (caminho == m_caminho) return;
    m_caminho = caminho;
    m_texto->setText(shownText());
}

void QuendraArquivoSalvo::setOnOpen(std::function<void()> aoAbrir) {
    // Tested before the move below, which may leave aoAbrir empty.
    m_abrir->setVisible(bool(aoAbrir));
    m_abrir->setOnPress(std::move(aoAbrir));
}

void QuendraArquivoSalvo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward, so the 1-pixel outline is not clipped at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(green(), 0.35), 1));
    p.setBrush(withAlpha(green(), 0.08));
    p.drawRoundedRect(box, 10, 10);
    // Covers x 10 to 24, 6 pixels short of the text's margin.
    paintQuendraIcon(p, QuendraIcon::check, QRectF(10, (height() - 14) / 2.0, 14, 14), green());
}
