#pragma once

// One movie ("/movie-details-screen", argument: the movie's id as text). Shows it from the
// movies holder's current list, decides by the access rule whether the viewer may play it,
// and then either signs its video ahead and opens the player, or opens the payment screen.
// Also the watchlist, the download mark (a mark only: nothing is fetched), the share sheet
// and the "More Like This" row. Narrow and wide layouts by the window's size.
//
// The screen rebuilds from the holders when the user record changes, after its own actions
// and when it becomes the top route again (a finished purchase shows at once).

#include <QCoroTask>
#include <optional>

#include "app/models/posters/movie.h"
#include "app/widgets/details/details_screen.h"

class MovieDetailsScreen : public DetailsScreen {
    Q_OBJECT
public:
    explicit MovieDetailsScreen(QWidget* parent = nullptr);
    ~MovieDetailsScreen() override;

    // Play (signs ahead, then opens the player) with access, Buy without. A press while
    // either flow runs is ignored. Never fails; a signing failure shows a toast.
    QCoro::Task<> handleButtonPressed();

    [[nodiscard]] std::optional<QString> movieId() const { return titleId(); }
    [[nodiscard]] bool isProcessing() const { return processing_; }
    [[nodiscard]] DetailsContent content() const override;

protected:
    std::optional<DetailsTitle> lookUp(const QString& id) override;
    [[nodiscard]] QList<RelatedItem> related() const override;
    [[nodiscard]] std::optional<RelatedItem> relatedById(const QString& id) const override;
    void play() override;
    [[nodiscard]] bool busy() const override { return processing_; }

private:
    std::optional<Movie> movie_;
    bool processing_ = false;
};
