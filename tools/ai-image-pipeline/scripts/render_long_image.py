"""Renders a study job: the same layout as a detail page, taller."""

import sys

import render_product_page

if __name__ == "__main__":
    sys.exit(render_product_page.main(sys.argv[1:], long_page=True))
