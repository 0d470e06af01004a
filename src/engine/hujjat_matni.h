// The two texts of a studio document built from its timed segments. Pure, safe on any thread.
#pragma once

#include <string>
#include <vector>

#include "core/apostrof.h"
#include "engine/segment.h"

namespace zarvo {

// The segment texts trimmed of horizontal white space, empty ones dropped, joined by single blanks.
std::string xomMatn(const std::vector<Segment>& segments);

// The readable text: non-blank segments grouped into paragraphs at pauses (over 1.5 s, or over
// 0.8 s once a paragraph holds more than 199 characters), blanks before , . ! ? : ; removed, runs
// of blanks collapsed, paragraphs separated by an empty line, then apostrophes unified in the given
// style and sentence starts capitalised. No segments or only blank ones give the empty text.
std::string chiroyliMatn(const std::vector<Segment>& segments, Apostrof apostrof);

}  // namespace zarvo
