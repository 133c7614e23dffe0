// Views the writing mode's first screen never draws (the canvas board and its
// inspector, the AI panels, the import, QR, link and about dialogs, the
// command palette) come as scripts of their own, fetched and run the first
// time one is drawn: the page's start parses and runs only what the writing
// screen needs. Until its script has run, a view shows "加载中" in its place.
// A script that cannot be loaded fails the render like any other fault (the
// error boundary's recovery screen), and the next draw tries it again. Once
// the start's document is drawn (the document wiring), every such script is
// fetched in the background (`preloadLazyViews`), so a writer's first click
// rarely meets 加载中.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import { useModalLayer } from './modal';

export const loadingText = '加载中';

/** What stands in a view's place while its script loads; a dialog's stand-in closes with Escape, as the dialog would. */
export function ViewLoading({ overlay = false, onClose }: { overlay?: boolean; onClose?: () => void }) {
  useModalLayer(onClose !== undefined, onClose ?? noClose);
  return (
    <div
      role="status"
      aria-live="polite"
      data-testid="view-loading"
      className={
        overlay
          ? 'fixed inset-0 z-50 flex items-center justify-center bg-black/10 text-sm text-ink-muted'
          : 'flex min-h-0 flex-1 items-center justify-center p-4 text-sm text-ink-muted'
      }
    >
      {loadingText}
    </div>
  );
}

const noClose = () => {};

export interface LazyViewOptions {
  /** A dialog's stand-in covers the page, as the dialog will. */
  overlay?: boolean;
}

export type LazyView<P> = ComponentType<P> & {
  /** Loads the script now (once); a view first drawn after that draws at once, without the stand-in. */
  load: () => Promise<void>;
};

// A thenable that answers at once: the view's lazy type then resolves while
// it is made, so a script loaded before the first draw never shows 加载中.
const answered = <T,>(value: T): PromiseLike<T> => ({
  then: (done) => Promise.resolve(done ? done(value) : value) as never,
});

/**
 * A component drawn by the one `load` gives, loading it at its first draw
 * (or at `load()`). `load` resolves to the component itself
 * (`import(…).then((m) => m.Name)`). A failed load is forgotten, so the next
 * draw loads again.
 */
// Every view made here, for the background load after the first screen.
const made: Array<() => Promise<void>> = [];

/**
 * Loads the scripts of every view made so far (a failed one is left for its
 * first draw); a script loading or loaded already is not fetched again.
 */
export async function preloadLazyViews(): Promise<void> {
  await Promise.allSettled(made.map((load) => load()));
}

export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>, options: LazyViewOptions = {}): LazyView<P> {
  let ready: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  let lazyType: LazyExoticComponent<ComponentType<P>> | null = null;
  const start = () =>
    (loading ??= load().then(
      (component) => (ready = component),
      (failure: unknown) => {
        loading = null;
        lazyType = null;
        throw failure;
      },
    ));
  const typeOf = () =>
    (lazyType ??= lazy(() => (ready ? answered({ default: ready }) : start().then((component) => ({ default: component }))) as Promise<{ default: ComponentType<P> }>));
  function LazyView(props: P) {
    const Loaded = typeOf();
    const onClose = options.overlay ? (props as { onClose?: () => void }).onClose : undefined;
    return (
      <Suspense fallback={<ViewLoading overlay={options.overlay} onClose={onClose} />}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  LazyView.load = () => start().then(() => undefined);
  made.push(LazyView.load);
  return LazyView;
}
