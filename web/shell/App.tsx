import { useEffect, useState } from 'react';
import { invoke, isDesktopHost } from '../../framework/js/core';
import { loadEventModule, loadWebviewModule, loadWindowModule } from './hostModules';
import { productTitle, productVersionLabel } from './product';

// The first frame of the page: the product's name and the home folder the
// host reports, which proves the road from page to host and back.
export function App() {
  const [home, setHome] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [opened, setOpened] = useState<string | null>(null);
  const [dropped, setDropped] = useState<string[]>([]);

  useEffect(() => {
    if (!isDesktopHost()) return;
    invoke<string | null>('home_dir_cmd')
      .then((dir) => setHome(dir ?? ''))
      .catch((e: unknown) => setFailure(String(e)));
    void loadWindowModule().then(({ getCurrentWindow }) => getCurrentWindow().setTitle(productVersionLabel()));
    const offs: Array<() => void> = [];
    void loadEventModule().then(({ listen }) =>
      listen<string>('velmora://open-file', (e) => setOpened(e.payload)).then((off) => offs.push(off)),
    );
    void loadWebviewModule().then(({ getCurrentWebview }) =>
      getCurrentWebview()
        .onDragDropEvent((e) => {
          if (e.payload.type === 'drop') setDropped(e.payload.paths);
        })
        .then((off) => offs.push(off)),
    );
    return () => offs.forEach((off) => off());
  }, []);

  return (
    <main className="flex h-full flex-col items-center justify-center gap-3 bg-surface text-ink">
      <h1 className="text-2xl font-semibold" data-testid="product-title">
        {productTitle}
      </h1>
      <p className="text-sm text-muted">{productVersionLabel()}</p>
      <p className="font-mono text-sm" data-testid="home-dir">
        {failure ?? (isDesktopHost() ? (home ?? '…') : '浏览器模式')}
      </p>
      {opened && <p data-testid="opened-file">{opened}</p>}
      {dropped.length > 0 && <p data-testid="dropped-files">{dropped.join(', ')}</p>}
    </main>
  );
}
