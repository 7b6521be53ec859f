#pragma once

#include "features/agents/dornell_agent.h"
#include "features/quendra/views/colors.h"
#include "features/quendra/state/chat_controller.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class AgentAvatar;
class AgentPhotoCache;
class PlainLabel;
class QLabel;
class QuendraArquivoSalvo;
class QuendraSubtleButton;
class QuendraBubbleFrame;
class QuendraDivider;
class ElidedText;
class QVBoxLayout;
class TextoDoQuendra;

// The label of an answer's sources button: "1 fonte", "3 fontes".
QString sourcesButtonText(qsizetype count);
// The image of a data URL or bare Base64 text; null when it is not one.
QImage thumbnailImage(const QString& imagemBase64);

// One message of a document-assistant conversation: the user's at the right
// in the accent, an answer at the left after the assistant's face, with its
// footer of sources, use, export, the time it took, the export's error and
// the saved file. Built once; present() changes only what differs, so the
// text's selection, the cursor and the focus survive a re-publish.
class QuendraBolha final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        MensagemQuendra mensagem;
        bool exportando = false;
        std::optional<QString> erroDeExportacao;
        std::optional<QString> arquivoSalvo;
    };
    // A missing action hides or disables its control.
    struct Actions {
        std::function<void()> aoUsarNoDocumento;
        std::function<void()> aoExportar;
        std::function<void()> aoVerFontes;
        std::function<void()> aoAbrirArquivo;
    };

    QuendraBolha(Values valores, DornellAgent agente, CoresDoQuendra cores, Actions acoes,
                 AgentPhotoCache* photos = nullptr, QWidget* parent = nullptr);

    void present(const Values& valores, const CoresDoQuendra& cores, Actions acoes);

    TextoDoQuendra* texto() const { return m_texto; }
    // The parts below are made when first shown; asking for one makes it,
    // hidden when it has nothing to show.
    QLabel* miniatura() const;
    QWidget* rodape() const;
    QuendraSubtleButton* sourcesButton() const;
    QuendraSubtleButton* useButton() const;
    QuendraSubtleButton* exportButton() const;
    ElidedText* elapsed() const;
    PlainLabel* erro() const;
    QuendraArquivoSalvo* arquivo() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyValues(const Values& valores, const Actions& acoes, bool first);
    void applyColours();
    void applyFooterColours();
    void fitWidth();
    // Most bubbles show no picture, no error and no saved file, and a
    // question no footer: each is made only when it shows, so a bubble built
    // while scrolling makes, polishes and later frees no widget it never shows.
    QLabel* thumbnail();
    void buildFooter();
    PlainLabel* errorLabel();
    QuendraArquivoSalvo* savedChip();

    Values m_valores;
    CoresDoQuendra m_cores;
    AgentAvatar* m_avatar = nullptr;
    QuendraBubbleFrame* m_bubble;
    QVBoxLayout* m_column;
    TextoDoQuendra* m_texto;
    QLabel* m_thumbnail = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QuendraDivider* m_divider = nullptr;
    QuendraSubtleButton* m_sources = nullptr;
    QuendraSubtleButton* m_use = nullptr;
    QuendraSubtleButton* m_export = nullptr;
    ElidedText* m_elapsed = nullptr;
    PlainLabel* m_error = nullptr;
    QuendraArquivoSalvo* m_saved = nullptr;
};
