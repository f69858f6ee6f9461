#!/usr/bin/env python3
"""Reads the help page as a browser would and fails on anything a browser
would have to guess at or fetch: an element closed out of order or never
closed, a script, a reference outside the page, a link to no anchor.

usage: check_help_page.py PAGE
"""
import sys
from html.parser import HTMLParser

# Elements that have no end tag.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
# Elements that run code or pull in another document.
FORBIDDEN = {"script", "iframe", "object", "embed", "applet", "frame", "frameset", "link", "base", "img",
             "video", "audio", "source", "form"}


class PageChecker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.errors = []
        self.open = []  # (tag, line)
        self.ids = set()
        self.links = []  # (target, line)
        self.charset = None
        self.lang = None
        self.doctype = None
        self.style_text = []

    def error_at(self, text):
        self.errors.append(f"line {self.getpos()[0]}: {text}")

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        self.check_element(tag, attrs)
        if tag not in VOID:
            self.open.append((tag, self.getpos()[0]))

    def handle_startendtag(self, tag, attrs):
        self.check_element(tag, attrs)
        if tag not in VOID:
            self.error_at(f"<{tag}/> is no element a browser closes")

    def handle_endtag(self, tag):
        if tag in VOID:
            self.error_at(f"</{tag}> closes a void element")
            return
        if not self.open:
            self.error_at(f"</{tag}> with nothing open")
            return
        expected, line = self.open.pop()
        if expected != tag:
            self.error_at(f"</{tag}> closes <{expected}> of line {line}")
            # Resynchronise on the element the end tag names, if it is open.
            for index in range(len(self.open) - 1, -1, -1):
                if self.open[index][0] == tag:
                    del self.open[index:]
                    break

    def handle_data(self, data):
        if self.open and self.open[-1][0] == "style":
            self.style_text.append(data)

    def check_element(self, tag, attrs):
        if tag in FORBIDDEN:
            self.error_at(f"<{tag}> brings in code or another document")
        for name, value in attrs:
            value = value or ""
            if name.startswith("on"):
                self.error_at(f"{name}= on <{tag}> is script")
            if name == "id":
                if value in self.ids:
                    self.error_at(f'id "{value}" twice')
                self.ids.add(value)
            if name in ("href", "src", "action", "formaction", "poster", "srcset", "data"):
                if name == "href" and value.startswith("#"):
                    self.links.append((value[1:], self.getpos()[0]))
                else:
                    self.error_at(f'{name}="{value}" on <{tag}> leaves the page')
            if name == "style" and "url(" in value.lower():
                self.error_at(f"style on <{tag}> fetches a url")
        if tag == "meta":
            named = dict(attrs)
            if "charset" in named:
                self.charset = (named["charset"] or "").lower()
        if tag == "html":
            self.lang = dict(attrs).get("lang")


def check(path):
    with open(path, "rb") as page:
        raw = page.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as error:
        return [f"not UTF-8: {error}"]
    if text.startswith("\ufeff"):
        return ["starts with a byte order mark"]
    checker = PageChecker()
    checker.feed(text)
    checker.close()
    errors = checker.errors
    for tag, line in checker.open:
        errors.append(f"<{tag}> of line {line} is never closed")
    if (checker.doctype or "").lower() != "doctype html":
        errors.append("no <!DOCTYPE html> first")
    if checker.charset != "utf-8":
        errors.append('no <meta charset="utf-8">')
    if checker.lang != "ja":
        errors.append('<html> without lang="ja"')
    style = "".join(checker.style_text).lower()
    if "url(" in style or "@import" in style:
        errors.append("the style sheet fetches something")
    for target, line in checker.links:
        if target not in checker.ids:
            errors.append(f'line {line}: link to "#{target}", which no id names')
    return errors


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    errors = check(sys.argv[1])
    for error in errors:
        print(f"{sys.argv[1]}: {error}", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
