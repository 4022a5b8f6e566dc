/*
 * Mounts the content as usual and scrolls its nodes into view once the other due reactions have
 * run.
 */
#include "apps/desktop/kit/reveal.h"

#include "apps/desktop/kit/node.h"

namespace klv::kit {
namespace {

void reveal(Element& element) {
  std::vector<Node*> nodes;
  element.collect(nodes);
  // Where not all of them fit, the first ones win.
  std::for_each(nodes.rbegin(), nodes.rend(), std::mem_fn(&Node::reveal));
}

}  // namespace

View revealed(View content) {
  return {View::Shape::group, [content = std::move(content)](Container& parent) {
            auto element = content.mount(parent);
            const auto afterLayout =
                std::make_shared<Reaction>([&shown = *element] { reveal(shown); }, Reaction::Turn::last);
            afterLayout->schedule();
            // Without an owner the reaction would die at the return, and its destructor would take
            // it off the schedule.
            element->keep(afterLayout);
            return element;
          }};
}

}  // namespace klv::kit
