// The places of a network's lessons in their file beside its knowledge
// file (lesson_places.h), through the window's file conventions.
#pragma once

#include <QString>
#include <vector>

#include "app/lesson_places.h"

namespace roadmind {

// Writes the places of `neurons` neurons' lessons beside the knowledge file
// just written at `knowledgePath`; with no places, a file left there from
// earlier knowledge is removed.  Returns why it failed, or an empty string.
QString writeLessonPlaces(const QString& knowledgePath, int neurons, const std::vector<LessonPlace>& places);

// The places kept beside `knowledgePath` for that very file; none when
// there is no such file.  `problem` says why places that are there were
// left out (another version of the knowledge, a file that cannot be read).
std::vector<LessonPlace> readLessonPlaces(const QString& knowledgePath, QString& problem);

}  // namespace roadmind
