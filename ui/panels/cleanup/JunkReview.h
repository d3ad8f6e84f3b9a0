#pragma once

#include <QString>

namespace tamberlode {

// Where a junk row's AI review stands.
enum JunkReviewState : int {
    NotReviewed = 0,
    Reviewing = 1,
    Reviewed = 2,
    ReviewFailed = 3,
};

// The AI's second opinion on one junk row.
struct JunkReview {
    int state = NotReviewed;
    QString verdict; // exactly as the AI returned it
    QString reason;  // the AI's short reason; in ReviewFailed the failure message
};

} // namespace tamberlode
