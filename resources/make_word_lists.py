#!/usr/bin/env python3
"""Writes the three word lists the random preset names are made from.

    BinaryData/adjectives.txt   adjectives; the -ing ones may turn into -ed forms
    BinaryData/nouns.txt        countable nouns, whose plural is the word plus "s"
    BinaryData/othernouns.txt   nouns that never take an added "s": uncountable
                                nouns, irregular nouns beside their own plurals,
                                and words that are plural already

Each file is lower-case ASCII, one word a line, sorted, without repeats, with a
single line feed between words and none after the last. The names end up as
preset file names, so a word is letters and at most inner hyphens.

Run with `python3 resources/make_word_lists.py [folder]`; without a folder it
rewrites the files in BinaryData/ next to this script. The output is the same on
every run, so the committed files can be checked against a fresh run.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The -ing adjectives: "breaking" becomes "broke", the rest may lose "ing" for
# "ed", except the five words that read wrong that way (the namer keeps those).
ING_ADJECTIVES = """
amusing annoying bewildering blushing breaking charming concerning condemning
confusing crowding dancing defeating disgusting disturbing embarrassing
enchanting encouraging exciting frightening gleaming glittering grieving
outstanding puzzling relieving smiling sparkling tiring troubling wandering
"""

OTHER_ADJECTIVES = """
agile amber ancient angry arctic awkward bashful bitter blue bold brave breezy
bright brittle bubbly busy calm careful cheeky chilly clever cloudy cosmic
crimson crisp crooked curious damp dizzy dreamy dusty eager early electric
elegant empty fancy fierce fizzy fluffy foggy fragile frantic frosty fuzzy
gentle giant glassy golden grumpy hasty hazy heavy hollow humble hungry icy idle
jolly jumpy lazy little lively lonely loud lucky mellow merry misty modest moody
muddy narrow nervous noisy odd old-fashioned pale patient plastic polite proud
quiet rapid red-eyed restless rusty salty scarlet shaky shiny silent silky silly
sleepy slippery smoky snowy soft sour spicy steady sticky stormy strange sunny
sweet swift tender tidy tiny velvet vivid warm wary weary wide-eyed wild windy
wise wobbly wooden young zesty
"""

COUNTABLE_NOUNS = """
anchor apple arrow badger balloon banjo beacon bell bicycle bird boat bottle boy
bridge bucket button camel candle canyon castle cloud comet cookie crayon day
desert dragon drum eagle engine feather flower forest garden giraffe guitar
hammer harbour helmet island jacket kangaroo kettle kitten ladder lantern lemon
lion magnet marble meadow mirror monkey mountain needle ocean orbit otter owl
paddle panda parrot pebble pencil piano pillow planet pocket puzzle rabbit radio
ribbon river robot rocket saddle signal spider spoon star storm sunset tiger
toaster tower trumpet tunnel turtle umbrella valley violin wagon whistle window
wizard yak zebra zoo
"""

OTHER_NOUNS = """
advice algebra butter chaos coffee courage dust electricity equipment furniture
gravity homework honey information jazz knowledge luggage magic music nonsense
oxygen rain rice sand silence smoke sugar thunder traffic weather
battery batteries box boxes child children church churches fox foxes goose geese
knife knives mouse mice study studies wolf wolves
jeans people scissors shorts trousers
"""

WORD = re.compile(r"^[a-z]+(-[a-z]+)*$")


def words_of(*texts):
    words = sorted(set(" ".join(texts).split()))
    for w in words:
        assert WORD.match(w), w
    return words


def build():
    ing = words_of(ING_ADJECTIVES)
    other = words_of(OTHER_ADJECTIVES)
    assert len(ing) == 30 and "breaking" in ing
    assert all(not w.endswith("ing") for w in other)
    assert sum(1 for w in other if "-" in w) == 3
    return {
        "adjectives.txt": words_of(ING_ADJECTIVES, OTHER_ADJECTIVES),
        "nouns.txt": words_of(COUNTABLE_NOUNS),
        "othernouns.txt": words_of(OTHER_NOUNS),
    }


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "BinaryData")
    os.makedirs(folder, exist_ok=True)
    for name, words in build().items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write("\n".join(words).encode("ascii"))


if __name__ == "__main__":
    main()
