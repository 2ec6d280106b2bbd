// The page's entry: publishes the direct service client, then shows the
// repository window's content on "/repository" and App everywhere else.
import { createRoot } from 'react-dom/client';
import App from './features/shell/App';
import { RepositoryConfigView } from './features/repository/RepositoryConfigView';
import { closeRepositoryWindow } from './features/repository/closeRepositoryWindow';
import { StowlineDataProvider } from './lib/StowlineDataProvider';
import { stowlineApi, type StowlineApi } from './lib/StowlineApi';
import './styles/index.css';

declare global {
  interface Window {
    StowlineApi: StowlineApi;
  }
}

window.StowlineApi = stowlineApi;

const root = createRoot(document.getElementById('root')!);
if (window.location.pathname === '/repository') {
  root.render(
    <RepositoryConfigView
      dataProvider={new StowlineDataProvider()}
      inModal={false}
      onClose={closeRepositoryWindow}
      onRepositoryChange={() => console.log('Repository configuration changed in repository window')}
    />,
  );
} else {
  root.render(<App />);
}
